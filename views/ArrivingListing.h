#pragma once
// The rows and the offset index of a byte listing, found while its bytes
// arrive (an incremental transfer of the clipboard's text), on threads of
// their own: the transfer goes on meanwhile, and once the bytes are all
// there only the last piece is left to do.

#include "bytecodes/listing.h"
#include "platform/TextWrap.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tamsel::views {

class ArrivingListing {
public:
    // Rows of `width` by the widths given; room made for `expected` bytes.
    ArrivingListing(int width, const ByteAdvances& digits, int space, std::size_t expected);
    ~ArrivingListing();
    ArrivingListing(const ArrivingListing&) = delete;
    ArrivingListing& operator=(const ArrivingListing&) = delete;

    int Width() const { return width_; }
    // How many bytes it was given.
    std::size_t Taken() const { return taken_; }

    // `arrived`: all the bytes so far, those given before included, read
    // where they are until Release(). Should the threads fall behind by more
    // than kMaxBehind, they give up: the rows are then found at once when the
    // bytes are all there.
    void Take(std::string_view arrived);
    // The bytes given are about to move or go: done with once this returns.
    // What the rows are found from after it is told of afresh, to another.
    void Release();
    bool Released() const { return released_; }
    static constexpr std::size_t kMaxBehind = std::size_t{64} << 20;
    bool GaveUp() const { return gaveUp_; }

    // Once the threads are done with what they were given: the rest of `bytes`
    // (which begin with what was given) goes the same way, here.
    RowStarts Rows(const std::string& bytes);
    CodeListing::Index TakeIndex() { return std::move(index_); }

private:
    // One thread wraps at about the pace a fast owner sends, so two take
    // pieces in turn. A piece's rows depend on where the row it begins in
    // starts, which only the pieces before tell: each is wrapped on the
    // guess that a row starts with it, then put right in order. From the
    // first row both begin at the same byte the guess is the rows, which a
    // listing's rows of a few differing widths come to within a few rows.
    struct Piece {
        std::string_view bytes;
        std::size_t at = 0; // where it starts
        bool guessed = false;
        std::vector<std::uint32_t> rows; // begun in it, by the guess
        ListingWrapper::State end;       // after its last byte, by the guess
    };
    void Work();
    void Guess(Piece& piece) const;
    void Join(const Piece& piece);

    const int width_;
    RowStarts rows_;
    ListingWrapper wrapper_;
    CodeListing::Index index_;
    std::size_t taken_ = 0;
    bool gaveUp_ = false;
    bool released_ = false;

    // Under the lock:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Piece>> pieces_; // not yet joined, in order
    std::size_t untaken_ = 0;                   // the first of them no thread has taken
    std::size_t behind_ = 0;                    // bytes in them
    int busy_ = 0;                              // threads on a piece
    bool joining_ = false;                      // a thread is joining pieces
    bool stop_ = false;
    std::thread workers_[2];
};

} // namespace tamsel::views
