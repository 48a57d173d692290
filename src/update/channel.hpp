#pragma once
// A one-message channel between a worker thread and the interface thread. The
// receiver can tell "nothing yet" from "the sender is gone without a message".
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace update {

template <class T>
struct Slot {
  std::mutex lock;
  std::optional<T> value;
  bool sender_gone = false;
};

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<Slot<T>> slot) : slot_(std::move(slot)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) = delete;
  Sender(const Sender&) = delete;
  ~Sender() {
    if (!slot_) return;
    std::lock_guard g(slot_->lock);
    slot_->sender_gone = true;
  }
  void send(T value) {
    std::lock_guard g(slot_->lock);
    slot_->value = std::move(value);
  }

 private:
  std::shared_ptr<Slot<T>> slot_;
};

template <class T>
class Receiver {
 public:
  enum class Status { Empty, Taken, Gone };
  explicit Receiver(std::shared_ptr<Slot<T>> slot) : slot_(std::move(slot)) {}
  // Looks without waiting: the message when there is one.
  Status try_take(std::optional<T>& out) {
    std::lock_guard g(slot_->lock);
    if (slot_->value) {
      out = std::move(slot_->value);
      slot_->value.reset();
      return Status::Taken;
    }
    return slot_->sender_gone ? Status::Gone : Status::Empty;
  }

 private:
  std::shared_ptr<Slot<T>> slot_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> one_message() {
  auto slot = std::make_shared<Slot<T>>();
  return {Sender<T>(slot), Receiver<T>(slot)};
}

}  // namespace update
