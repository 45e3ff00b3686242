/*
 * Stands in for a device in memory: what is written is recorded and handed to an optional peer,
 * and what is received comes from a list of arrivals ordered by time. Arrivals from callers and
 * from the peer are merged into that list, and polling or waiting moves those that are due into
 * the ring buffer. No thread is started here; a wait sleeps on the runtime clock until the next
 * arrival or the deadline.
 */
#include "serial/memory_port.h"

#include <algorithm>

#include "pc/clock.h"
#include "serial/serial.h"

namespace serial {

MemoryPort::MemoryPort(const SerialSettings& settings, MemoryPeer* peer)
    : SerialPort(settings), peer_(peer) {
    if (peer_)
        peer_->opened(settings, pc::runtimeClock().nowMs());
}

void MemoryPort::arrive(std::int64_t atMs, std::string_view bytes, unsigned errors) {
    std::lock_guard lock(mu_);
    Arrival a;
    a.atMs = atMs;
    a.bytes.assign(bytes.begin(), bytes.end());
    a.errors = errors;
    // Entries of equal time keep the order they were added: a new 20 goes after both 20s in 10,
    // 20, 20, 30.
    auto pos = std::upper_bound(pending_.begin(), pending_.end(), atMs,
                                [](std::int64_t t, const Arrival& x) { return t < x.atMs; });
    pending_.insert(pos, std::move(a));
}

// Carries no bytes, so at atMs the flags are latched and the ring is left alone.
void MemoryPort::injectErrors(unsigned errors, std::int64_t atMs) {
    arrive(atMs, {}, errors);
}

std::string MemoryPort::written() {
    std::lock_guard lock(mu_);
    return written_;
}

int MemoryPort::writeBytes(const std::uint8_t* data, int count, bool wait,
                           std::int32_t timeoutMs, bool allOrNothing) {
    if (failWrite_) {
        transferCount = 0;
        return SERIAL_IO_ERROR;
    }
    return SerialPort::writeBytes(data, count, wait, timeoutMs, allOrNothing);
}

int MemoryPort::peek() {
    if (failPeek_)
        return SERIAL_IO_ERROR;
    return SerialPort::peek();
}

void MemoryPort::stallTransmit(bool on) {
    std::lock_guard lock(mu_);
    stalled_ = on;
    // Bytes held back go out now; otherwise they would sit until the next write.
    if (!on && !txQueue_.empty())
        transmitQueued();
}

std::int64_t MemoryPort::nextArrivalMs() const {
    std::int64_t next = pending_.empty() ? INT64_MAX : pending_.front().atMs;
    if (peer_)
        next = std::min(next, peer_->nextEventMs());
    return next;
}

void MemoryPort::deliverDue(std::int64_t nowMs) {
    if (peer_) {
        std::vector<Arrival> out;
        peer_->runUntil(nowMs, out);
        // The peer may answer for a later time, so its output joins the list first.
        for (auto& a : out) {
            auto pos =
                std::upper_bound(pending_.begin(), pending_.end(), a.atMs,
                                 [](std::int64_t t, const Arrival& x) { return t < x.atMs; });
            pending_.insert(pos, std::move(a));
        }
    }
    std::size_t i = 0;
    while (i < pending_.size() && pending_[i].atMs <= nowMs) {
        Arrival& a = pending_[i];
        latchLocked(a.errors);
        receiveLocked(a.bytes.data(), a.bytes.size());
        ++i;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
}

void MemoryPort::pollArrivals() {
    deliverDue(pc::runtimeClock().nowMs());
}

void MemoryPort::waitForChange(std::unique_lock<std::mutex>& lock, std::int64_t deadlineMs) {
    pc::Clock& clock = pc::runtimeClock();
    std::int64_t now = clock.nowMs();
    std::int64_t target = std::min(nextArrivalMs(), deadlineMs);
    if (target <= now)
        target = now + 1; // never return without time moving
    // Unlocked while asleep, so that another thread can call arrive.
    lock.unlock();
    clock.sleepUntil(target);
    lock.lock();
    deliverDue(clock.nowMs());
}

void MemoryPort::transmitQueued() {
    // While stalled the queue keeps its bytes, so it fills up and timed writes can time out.
    if (stalled_ || txQueue_.empty())
        return;
    std::string bytes(txQueue_.begin(), txQueue_.end());
    txQueue_.clear();
    written_ += bytes;
    cv_.notify_all();
    if (peer_) {
        std::vector<Arrival> out;
        // mu_ is held here, so replies come back through out; arrive would lock it again.
        peer_->hostWrote(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         pc::runtimeClock().nowMs(), out);
        for (auto& a : out) {
            auto pos =
                std::upper_bound(pending_.begin(), pending_.end(), a.atMs,
                                 [](std::int64_t t, const Arrival& x) { return t < x.atMs; });
            pending_.insert(pos, std::move(a));
        }
    }
}

PortFactory MemoryPortFactory::factory() {
    // The function uses this object, which must outlive it.
    return [this](const SerialSettings& s, int& result) -> std::unique_ptr<SerialPort> {
        attempts_.push_back(s);
        if (failOpen_[s.portNumber & 1]) {
            result = SERIAL_OPEN_FAILED;
            return nullptr;
        }
        auto port = std::make_unique<MemoryPort>(s, peer_);
        last_ = port.get();
        ++opens_;
        result = SERIAL_OK;
        return port;
    };
}

} // namespace serial
