#pragma once
// A multicast event: handlers are added with an id and can remove themselves, also while the
// event is being raised.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    int Add(Handler h) {
        handlers_.push_back({++nextId_, std::move(h)});
        return nextId_;
    }
    void Remove(int id) {
        for (auto& e : handlers_)
            if (e.id == id) e.fn = nullptr;
    }
    void Raise(Args... args) {
        // Handlers added while raising are not called this time.
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n && i < handlers_.size(); ++i) {
            if (handlers_[i].fn) {
                auto fn = handlers_[i].fn;  // a handler may remove itself
                fn(args...);
            }
        }
        std::erase_if(handlers_, [](const Entry& e) { return !e.fn; });
    }
    std::size_t Count() const {
        std::size_t c = 0;
        for (auto& e : handlers_) c += e.fn ? 1 : 0;
        return c;
    }

  private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 0;
};

}  // namespace engine
