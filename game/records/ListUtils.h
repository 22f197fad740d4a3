#pragma once
// Counting and clamped lookups on authored lists. An empty list stands for an
// absent one.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace updraft::game {

class ListUtils {
 public:
  template <class T>
  static int32_t GetListCount(const std::vector<T>& list) {
    return static_cast<int32_t>(list.size());
  }
  template <class T>
  static int32_t GetListCount(const std::vector<T>* list) {
    return list ? GetListCount(*list) : 0;
  }
  template <class T>
  static int32_t GetListCount(const std::optional<std::vector<T>>& list) {
    return list ? GetListCount(*list) : 0;
  }
  template <class T>
  static int32_t GetListCount(const std::shared_ptr<std::vector<T>>& list) {
    return list ? GetListCount(*list) : 0;
  }

  // The entry at `index` clamped into the list; nothing for an empty list.
  template <class T>
  static const T* GetListIndex(const std::vector<T>& list, int32_t index) {
    if (list.empty()) return nullptr;
    int32_t last = static_cast<int32_t>(list.size()) - 1;
    return &list[static_cast<size_t>(std::clamp(index, 0, last))];
  }
  template <class T>
  static const T* GetListIndex(const std::vector<T>* list, int32_t index) {
    return list ? GetListIndex(*list, index) : nullptr;
  }
  template <class T>
  static const T* GetListIndex(const std::shared_ptr<std::vector<T>>& list, int32_t index) {
    return list ? GetListIndex(*list, index) : nullptr;
  }
};

}  // namespace updraft::game
