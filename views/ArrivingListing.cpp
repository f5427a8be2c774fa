// A listing's rows found while its bytes arrive; see ArrivingListing.h.

#include "views/ArrivingListing.h"

#include <utility>

namespace tamsel::views {

ArrivingListing::ArrivingListing(int width, const ByteAdvances& digits, int space, std::size_t expected)
    : width_(width), wrapper_(width, digits, space, rows_)
{
    wrapper_.Expect(expected);
    index_.Expect(expected);
    for (std::thread& worker : workers_)
        worker = std::thread([this] { Work(); });
}

ArrivingListing::~ArrivingListing()
{
    {
        // What is still to do is dropped, not done.
        const std::lock_guard lock(mutex_);
        stop_ = true;
        pieces_.clear();
        untaken_ = 0;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void ArrivingListing::Take(std::string_view arrived)
{
    if (gaveUp_ || released_ || arrived.size() <= taken_)
        return;
    auto piece = std::make_shared<Piece>();
    piece->bytes = arrived.substr(taken_);
    piece->at = taken_;
    {
        const std::lock_guard lock(mutex_);
        if (behind_ + piece->bytes.size() > kMaxBehind) {
            gaveUp_ = stop_ = true;
            pieces_.clear();
            untaken_ = 0;
        } else {
            behind_ += piece->bytes.size();
            pieces_.push_back(std::move(piece));
        }
    }
    taken_ = arrived.size();
    changed_.notify_all();
}

void ArrivingListing::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || untaken_ < pieces_.size(); });
        if (stop_)
            return;
        const std::shared_ptr<Piece> piece = pieces_[untaken_++];
        ++busy_;
        lock.unlock();
        Guess(*piece);
        lock.lock();
        piece->guessed = true;
        // The pieces guessed, in order, by one thread at a time.
        if (!joining_) {
            joining_ = true;
            while (!stop_ && !pieces_.empty() && pieces_.front()->guessed) {
                const std::shared_ptr<Piece> next = std::move(pieces_.front());
                pieces_.pop_front();
                --untaken_;
                lock.unlock();
                Join(*next);
                lock.lock();
                behind_ -= next->bytes.size();
            }
            joining_ = false;
        }
        --busy_;
        changed_.notify_all();
    }
}

void ArrivingListing::Guess(Piece& piece) const
{
    ListingWrapper::State state{piece.at, 0};
    wrapper_.Wrap(piece.bytes, piece.at, state, [&piece](std::size_t first) {
        piece.rows.push_back(static_cast<std::uint32_t>(first));
        return true;
    });
    piece.end = state;
}

void ArrivingListing::Join(const Piece& piece)
{
    if (rows_.empty())
        rows_.push_back(0);
    ListingWrapper::State state = wrapper_.Now();
    // The guess is right from the start when a row does start there (only
    // the first piece's), else from the first row both begin: the rows
    // until then are found here.
    bool inStep = state == ListingWrapper::State{piece.at, 0};
    std::size_t g = 0; // the guess's rows not yet passed
    if (!inStep) {
        wrapper_.Wrap(piece.bytes, piece.at, state, [&](std::size_t first) {
            rows_.push_back(static_cast<std::uint32_t>(first));
            while (g < piece.rows.size() && piece.rows[g] < first)
                ++g;
            if (g < piece.rows.size() && piece.rows[g] == first) {
                ++g;
                inStep = true;
            }
            // A row begun at the piece's first byte is begun as the guess began.
            inStep = inStep || first == piece.at;
            return !inStep;
        });
    }
    if (inStep) {
        for (; g < piece.rows.size(); ++g)
            rows_.push_back(piece.rows[g]);
        state = piece.end;
    }
    wrapper_.Resume(state);
    index_.Take(piece.bytes);
}

void ArrivingListing::Release()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pieces_.empty() && busy_ == 0; });
    released_ = true;
}

RowStarts ArrivingListing::Rows(const std::string& bytes)
{
    Release(); // the threads done with what they were given
    if (bytes.size() > taken_) {
        const std::string_view rest = std::string_view(bytes).substr(taken_);
        wrapper_.Take(rest, taken_);
        taken_ = bytes.size();
    }
    return std::move(rows_);
}

} // namespace tamsel::views
