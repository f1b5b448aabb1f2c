// Growable arrays whose storage past the last element always reads as zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zelk {

// A block of at least bytes zero bytes (bytes > 0); throws std::bad_alloc
// when the system has none. Large blocks are fresh anonymous mappings,
// aligned for transparent huge pages and advised to use them; small ones
// come from calloc.
void* AllocateZeroed(std::size_t bytes);

// Returns a block of AllocateZeroed(bytes) to the system.
void ReleaseZeroed(void* block, std::size_t bytes) noexcept;

// Returns a mapping of bytes at region (see ZeroedVector::Adopt) to the system.
void ReleaseMapping(void* region, std::size_t bytes) noexcept;

// A contiguous array of a trivial T with the std::vector operations the
// dictionary needs. Every element past size(), up to capacity(), is zero:
// new blocks come zeroed from the system and shrinking zeroes what it
// drops, so growth to n elements of zero writes nothing. A large image or
// index is then read straight into memory that no one has written before,
// and releasing it writes nothing either.
template <class T>
class ZeroedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  ZeroedVector() noexcept = default;
  explicit ZeroedVector(size_type n) { resize(n); }
  ZeroedVector(size_type n, const T& value) { assign(n, value); }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  ZeroedVector(It first, It last) {
    assign(first, last);
  }
  ZeroedVector(const ZeroedVector& other) { assign(other.begin(), other.end()); }
  ZeroedVector(ZeroedVector&& other) noexcept { swap(other); }
  ZeroedVector& operator=(const ZeroedVector& other) {
    if (this != &other) ZeroedVector(other).swap(*this);
    return *this;
  }
  ZeroedVector& operator=(ZeroedVector&& other) noexcept {
    ZeroedVector(std::move(other)).swap(*this);
    return *this;
  }
  ~ZeroedVector() { Release(); }

  size_type size() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  static constexpr size_type max_size() noexcept {
    return std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T);
  }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  const T* begin() const noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](size_type k) noexcept { return data_[k]; }
  const T& operator[](size_type k) const noexcept { return data_[k]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  // New elements are zero; dropped ones are zeroed.
  void resize(size_type n) {
    if (n > capacity_) {
      Reallocate(n);
    } else if (n < size_) {
      std::memset(static_cast<void*>(data_ + n), 0, (size_ - n) * sizeof(T));
    }
    size_ = n;
  }

  void resize(size_type n, const T& value) {
    const size_type old = size_;
    resize(n);
    if (n > old) Fill(old, n, value);
  }

  // A larger array takes a fresh block, so assigning n zeros then writes
  // nothing at all.
  void assign(size_type n, const T& value) {
    if (n > capacity_)
      ZeroedVector(n).swap(*this);
    else
      resize(0);
    size_ = n;
    Fill(0, n, value);
  }

  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void assign(It first, It last) {
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
      const auto n = static_cast<size_type>(std::distance(first, last));
      ZeroedVector fresh;
      if (n) fresh.Reallocate(n);
      std::copy(first, last, fresh.data_);
      fresh.size_ = n;
      fresh.swap(*this);
    } else {
      resize(0);
      for (; first != last; ++first) push_back(*first);
    }
  }

  void clear() noexcept { resize(0); }

  void push_back(const T& value) {
    if (size_ == capacity_) {
      const T copy = value;  // value may lie in the block being replaced
      Reallocate(capacity_ < 8 ? 16 : capacity_ * 2);
      data_[size_++] = copy;
      return;
    }
    data_[size_++] = value;
  }

  void pop_back() noexcept { resize(size_ - 1); }

  void reserve(size_type n) {
    if (n > capacity_) Reallocate(n);
  }

  void shrink_to_fit() {
    if (size_ == capacity_) return;
    if (size_ == 0)
      ZeroedVector().swap(*this);
    else
      Reallocate(size_);
  }

  void swap(ZeroedVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(region_, other.region_);
    std::swap(region_bytes_, other.region_bytes_);
  }

  // An array of the n elements at data, which lie inside a private mapping
  // of bytes at region whose storage past them reads as zero (a file
  // mapped into zeroed memory); the mapping is given back with the array.
  static ZeroedVector Adopt(T* data, size_type n, void* region, std::size_t bytes) noexcept {
    ZeroedVector v;
    v.data_ = data;
    v.size_ = n;
    v.capacity_ = n;
    v.region_ = region;
    v.region_bytes_ = bytes;
    return v;
  }

  // Whether the elements lie in an adopted mapping.
  bool mapped() const noexcept { return region_ != nullptr; }

  friend bool operator==(const ZeroedVector& a, const ZeroedVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void Fill(size_type from, size_type to, const T& value) {
    const T zero{};
    if (std::memcmp(&value, &zero, sizeof(T)) != 0) std::fill(data_ + from, data_ + to, value);
  }

  // A fresh block of n elements holding the first size_ ones, size_ <= n.
  void Reallocate(size_type n) {
    if (n > max_size()) throw std::length_error("ZeroedVector: too many elements");
    T* block = static_cast<T*>(AllocateZeroed(n * sizeof(T)));
    if (size_) std::memcpy(static_cast<void*>(block), data_, size_ * sizeof(T));
    Release();
    data_ = block;
    capacity_ = n;
  }

  void Release() noexcept {
    if (region_)
      ReleaseMapping(region_, region_bytes_);
    else if (data_)
      ReleaseZeroed(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    capacity_ = 0;
    region_ = nullptr;
    region_bytes_ = 0;
  }

  T* data_ = nullptr;
  size_type size_ = 0;
  size_type capacity_ = 0;
  void* region_ = nullptr;  // an adopted mapping, else null
  std::size_t region_bytes_ = 0;
};

// Makes block n zero elements; false, with block left empty, when that
// many cannot be had.
template <class T>
bool MakeZeroed(ZeroedVector<T>& block, std::size_t n) {
  try {
    block = ZeroedVector<T>(n);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  block = ZeroedVector<T>();
  return false;
}

}  // namespace zelk
