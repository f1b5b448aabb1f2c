// The answer cache: a list in order of use, a map into it, a ring of the
// searches seen once.
#include "answer_cache.h"

#include <algorithm>
#include <functional>

namespace zelk {

AnswerCache::AnswerCache(std::size_t bound_bytes) : bound_(bound_bytes), seen_(kDoorkeeperSlots, 0) {}

std::string AnswerKey(std::string_view query, std::size_t limit) {
  std::string key = std::to_string(limit);
  // Digits hold no newline, so the first one ends the limit and different searches get different
  // keys: limit 20 and "cat" give "20\ncat".
  key += '\n';
  key += query;
  return key;
}

std::shared_ptr<const std::string> AnswerCache::Find(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = where_.find(key);
  if (at == where_.end()) return nullptr;
  // splice relinks the node without moving it, so the iterator in where_ stays valid.
  order_.splice(order_.begin(), order_, at->second);
  return at->second->body;
}

// The caller must hold mutex_.
bool AnswerCache::AskedBefore(std::uint64_t hash) {
  hash |= 1;  // 0 marks an empty slot
  if (std::find(seen_.begin(), seen_.end(), hash) != seen_.end()) return true;
  seen_[seen_at_] = hash;
  seen_at_ = (seen_at_ + 1) % seen_.size();
  return false;
}

void AnswerCache::Offer(const std::string& key, std::string body) {
  const std::size_t cost = Cost(key, body);
  if (cost > bound_ / 8) return;
  const std::uint64_t hash = std::hash<std::string>{}(key);
  auto kept = std::make_shared<const std::string>(std::move(body));
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads may miss the same key and both offer it, so a key already kept is turned away
  // here.
  if (where_.count(key) || !AskedBefore(hash)) return;
  while (bytes_ + cost > bound_ && !order_.empty()) {
    const Entry& last = order_.back();
    bytes_ -= Cost(last.key, *last.body);
    // The map's key views the string in the list node, so it must go before pop_back frees it.
    where_.erase(last.key);
    order_.pop_back();
  }
  order_.push_front(Entry{key, std::move(kept)});
  // The view must be of the node's own key, as the caller's may not last.
  where_.emplace(order_.front().key, order_.begin());
  bytes_ += cost;
}

std::size_t AnswerCache::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

std::size_t AnswerCache::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.size();
}

}  // namespace zelk
