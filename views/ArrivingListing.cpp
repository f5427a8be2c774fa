// A listing's rows found while its bytes arrive; see ArrivingListing.h.

#include "views/ArrivingListing.h"

#include <utility>

namespace tamsel::views {

ArrivingListing::ArrivingListing(int width, const ByteAdvances& digits, int space, std::size_t expected)
    : width_(width), wrapper_(width, digits, space, rows_)
{
    wrapper_.Expect(expected);
    index_.Expect(expected);
    worker_ = std::thread([this] { Work(); });
}

ArrivingListing::~ArrivingListing()
{
    {
        // What is still to do is dropped, not done.
        const std::lock_guard lock(mutex_);
        stop_ = true;
        pieces_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

void ArrivingListing::Take(std::string_view arrived)
{
    if (gaveUp_ || arrived.size() <= taken_)
        return;
    std::string piece(arrived.substr(taken_));
    {
        const std::lock_guard lock(mutex_);
        if (behind_ + piece.size() > kMaxBehind) {
            gaveUp_ = stop_ = true;
            pieces_.clear();
        } else {
            behind_ += piece.size();
            pieces_.emplace_back(std::move(piece), taken_);
        }
    }
    taken_ = arrived.size();
    changed_.notify_all();
}

void ArrivingListing::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !pieces_.empty(); });
        if (stop_)
            return;
        auto [piece, at] = std::move(pieces_.front());
        pieces_.pop_front();
        working_ = true;
        lock.unlock();
        wrapper_.Take(piece, at);
        index_.Take(piece);
        lock.lock();
        behind_ -= piece.size();
        working_ = false;
        changed_.notify_all();
    }
}

RowStarts ArrivingListing::Rows(const std::string& bytes)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pieces_.empty() && !working_; });
    }
    if (bytes.size() > taken_) {
        const std::string_view rest = std::string_view(bytes).substr(taken_);
        wrapper_.Take(rest, taken_);
        taken_ = bytes.size();
    }
    return std::move(rows_);
}

} // namespace tamsel::views
