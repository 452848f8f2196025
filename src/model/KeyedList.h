#pragma once

#include "runtime/Error.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The list pattern shared by axle groups, share lists and placed loads: items
// kept in order of adding, addressed by 1-based position or by an optional
// text key. Items live on the heap, so a reference to one stays valid while
// others are added or removed.
template <typename T>
class KeyedList {
    struct Entry {
        std::unique_ptr<T> item;
        std::string key;
    };
    using Entries = std::vector<Entry>;

    template <typename Value, typename Base>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iter() = default;
        explicit Iter(Base it) : it_(it) {}
        reference operator*() const { return *it_->item; }
        pointer operator->() const { return it_->item.get(); }
        Iter& operator++() {
            ++it_;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++it_;
            return old;
        }
        bool operator==(const Iter& other) const { return it_ == other.it_; }

    private:
        Base it_{};
    };

public:
    using iterator = Iter<T, typename Entries::iterator>;
    using const_iterator = Iter<const T, typename Entries::const_iterator>;

    KeyedList() = default;
    KeyedList(const KeyedList& other) {
        entries_.reserve(other.entries_.size());
        for (const Entry& e : other.entries_)
            entries_.push_back({std::make_unique<T>(*e.item), e.key});
    }
    KeyedList& operator=(const KeyedList& other) {
        if (this != &other) {
            KeyedList copy(other);
            entries_.swap(copy.entries_);
        }
        return *this;
    }
    KeyedList(KeyedList&&) noexcept = default;
    KeyedList& operator=(KeyedList&&) noexcept = default;
    ~KeyedList() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(entries_.size()); }

    // Position 1 to Count; anything else fails with "subscript out of range".
    T& Item(std::int32_t index) { return *entries_[slot(index)].item; }
    const T& Item(std::int32_t index) const { return *entries_[slot(index)].item; }
    // A key that is not in the list fails with "invalid procedure call".
    T& Item(std::string_view key) { return *entries_[slot(key)].item; }
    const T& Item(std::string_view key) const { return *entries_[slot(key)].item; }

    // The items behind the removed one move up one position.
    void Remove(std::int32_t index) { erase(slot(index)); }
    void Remove(std::string_view key) { erase(slot(key)); }

    iterator begin() { return iterator(entries_.begin()); }
    iterator end() { return iterator(entries_.end()); }
    const_iterator begin() const { return const_iterator(entries_.begin()); }
    const_iterator end() const { return const_iterator(entries_.end()); }

protected:
    // Appends a new item, stored under sKey as well when that is not empty.
    T& Append(std::string_view sKey) {
        if (!sKey.empty()) {
            for (const Entry& e : entries_)
                if (e.key == sKey)
                    rt::raise(rt::kDuplicateKey);
        }
        entries_.push_back({std::make_unique<T>(), std::string(sKey)});
        return *entries_.back().item;
    }

private:
    std::size_t slot(std::int32_t index) const {
        if (index < 1 || index > Count())
            rt::raise(rt::kSubscriptOutOfRange);
        return static_cast<std::size_t>(index - 1);
    }
    std::size_t slot(std::string_view key) const {
        if (!key.empty()) {
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].key == key)
                    return i;
        }
        rt::raise(rt::kInvalidCall);
    }
    void erase(std::size_t i) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i)); }

    Entries entries_;
};
