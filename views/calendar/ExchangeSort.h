#pragma once
// The order the schedule views have always given equal start times: that of
// the plain exchange sort ("for each i, for each later j, swap when the i-th
// key is greater"), which is not stable and decides the lanes of equal
// times in the grid. A crowded day must not pay for every pair of its
// appointments, so the same order is worked out in n log n:
//
// Keys sort ascending. For the items of one key v, only their order among
// themselves needs working out. Each pass of the exchange takes the first
// item of the least key left; while keys below v remain, a pass moves an
// item of key v only when it is the first item not above v, and then drops
// it into the place of the first item below v, jumping the other v items
// between. Seen as a queue of the v items, scanned with the items below v in
// their first order: an item of key v joins the back, an item below v sends
// the front item to the back (when there is one). The queue at the end is
// the order of the v items.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace exchangesort {

// Counts over the positions 0..n-1.
class CFenwick
{
public:
    explicit CFenwick(size_t n) : m_tree(n + 1, 0) {}
    void Add(size_t at, int by)
    {
        for (++at; at < m_tree.size(); at += at & (~at + 1))
            m_tree[at] += by;
    }
    // The sum over [0, end).
    int Prefix(size_t end) const
    {
        int sum = 0;
        for (; end > 0; end -= end & (~end + 1))
            sum += m_tree[end];
        return sum;
    }
    // The position holding the (nth + 1)-th count (every count 0 or 1).
    size_t Nth(int nth) const
    {
        size_t at = 0;
        size_t step = 1;
        while (step * 2 < m_tree.size())
            step *= 2;
        for (; step; step /= 2) {
            if (at + step < m_tree.size() && m_tree[at + step] <= nth) {
                at += step;
                nth -= m_tree[at];
            }
        }
        return at;
    }

private:
    std::vector<int> m_tree;
};

} // namespace exchangesort

// Sorts items (pairs of an int key and a payload) by key into the order the
// exchange sort gives them.
template <class Item>
void ExchangeSort(std::vector<Item>& items)
{
    using exchangesort::CFenwick;
    const size_t n = items.size();
    if (n < 2)
        return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&items](size_t a, size_t b) { return items[a].first < items[b].first; });

    CFenwick below(n); // the first places of the items of the keys done so far
    std::vector<Item> sorted;
    sorted.reserve(n);
    std::vector<size_t> insertAt;
    std::vector<size_t> queue;
    for (size_t group = 0; group < n;) {
        size_t end = group + 1;
        while (end < n && items[order[end]].first == items[order[group]].first)
            ++end;
        const size_t count = end - group;
        if (count == 1) {
            sorted.push_back(items[order[group]]);
        } else {
            // The queue is kept as a ring with a moving front: joining the
            // back is an insertion just before the front, and each item
            // below v moves the front one on. The k-th item joins at
            // insertAt[k] of a ring of k items.
            insertAt.assign(count, 0);
            size_t front = 0;
            for (size_t k = 0; k < count; ++k) {
                insertAt[k] = front;
                const size_t size = k + 1;
                const size_t from = order[group + k] + 1;
                const size_t to = k + 1 < count ? order[group + k + 1] : n;
                const auto lower = size_t(below.Prefix(to) - below.Prefix(from));
                front = (front + 1 + lower) % size;
            }
            // Where each insertion ends up: the last one takes its place
            // among all, each earlier one among the places left free.
            CFenwick free(count);
            for (size_t k = 0; k < count; ++k)
                free.Add(k, 1);
            queue.assign(count, 0);
            for (size_t k = count; k-- > 0;) {
                const size_t place = free.Nth(int(insertAt[k]));
                queue[place] = order[group + k];
                free.Add(place, -1);
            }
            for (size_t m = 0; m < count; ++m)
                sorted.push_back(items[queue[(front + m) % count]]);
        }
        for (size_t k = group; k < end; ++k)
            below.Add(order[k], 1);
        group = end;
    }
    items.swap(sorted);
}
