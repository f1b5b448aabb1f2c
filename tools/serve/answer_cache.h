// The answers of the most asked searches, kept for the next time they are
// asked, within a bound on memory.
//
// What is kept: the body of an answer, by its query and limit, exactly as
// the handler wrote it (so an answer from the cache is byte for byte the
// one it would write again: the dictionary does not change while the
// server runs).
//
// Which: the least recently used goes first when the bound is reached, but
// an answer is only kept from the second time its search is asked within
// the last kDoorkeeperSlots searches. The page searches as its user types,
// so most searches are a word's beginnings asked once (c, ca, cat); a
// cache that took them all would push out the words asked again and again.
// The memory counted for an entry is its key, its body and a fixed cost for
// the bookkeeping; an answer larger than an eighth of the bound is never
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelk {

constexpr std::size_t kDefaultAnswerCacheBytes = 16u << 20;

class AnswerCache {
 public:
  static constexpr std::size_t kEntryCost = 160;  // the map's and the list's nodes, roughly
  static constexpr std::size_t kDoorkeeperSlots = 4096;

  explicit AnswerCache(std::size_t bound_bytes);
  AnswerCache(const AnswerCache&) = delete;
  AnswerCache& operator=(const AnswerCache&) = delete;

  // The body kept for key, or null.
  std::shared_ptr<const std::string> Find(const std::string& key);
  // Keeps body for key when its search was offered before (asked and
  // missed) within the last kDoorkeeperSlots offers, and it fits.
  void Offer(const std::string& key, std::string body);

  std::size_t bytes() const;    // memory counted now, never above bound()
  std::size_t entries() const;
  std::size_t bound() const { return bound_; }

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const std::string> body;
  };
  using Order = std::list<Entry>;  // most recently used first

  static std::size_t Cost(const std::string& key, const std::string& body) {
    return key.size() + body.size() + kEntryCost;
  }
  bool AskedBefore(std::uint64_t hash);

  const std::size_t bound_;
  mutable std::mutex mutex_;
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> where_;  // views of the entries' keys
  std::size_t bytes_ = 0;
  // The hashes of the last searches that missed, in a ring.
  std::vector<std::uint64_t> seen_;
  std::size_t seen_at_ = 0;
};

// The cache's key of a search.
std::string AnswerKey(std::string_view query, std::size_t limit);

}  // namespace zelk
