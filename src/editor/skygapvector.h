#pragma once
// A vector with a movable gap, so that inserting or deleting near the last edit costs little
// even with millions of elements. T must be trivially copyable.
#include <algorithm>
#include <type_traits>
#include <vector>

template <typename T>
class SkyGapVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    int size() const { return int(m_data.size()) - m_gapLength; }

    T& operator[](int i) { return m_data[size_t(i < m_gapStart ? i : i + m_gapLength)]; }
    const T& operator[](int i) const { return m_data[size_t(i < m_gapStart ? i : i + m_gapLength)]; }

    void clear()
    {
        m_data.clear();
        m_data.shrink_to_fit();
        m_gapStart = m_gapLength = 0;
    }
    // Takes a filled vector whole, with the gap at its end.
    void assign(std::vector<T>&& items)
    {
        m_data = std::move(items);
        m_gapStart = int(m_data.size());
        m_gapLength = 0;
    }
    void insert(int i, const T& value)
    {
        if (m_gapLength == 0)
            grow();
        moveGap(i);
        m_data[size_t(m_gapStart)] = value;
        ++m_gapStart;
        --m_gapLength;
    }
    void push_back(const T& value) { insert(size(), value); }
    // The elements in order, without the gap.
    std::vector<T> toVector() const
    {
        std::vector<T> items;
        items.reserve(size_t(size()));
        items.insert(items.end(), m_data.begin(), m_data.begin() + m_gapStart);
        items.insert(items.end(), m_data.begin() + m_gapStart + m_gapLength, m_data.end());
        return items;
    }
    void erase(int i)
    {
        moveGap(i);
        ++m_gapLength;
    }

private:
    void moveGap(int i)
    {
        if (m_gapLength == 0) {
            m_gapStart = i;
            return;
        }
        if (i < m_gapStart) {
            std::move_backward(m_data.begin() + i, m_data.begin() + m_gapStart, m_data.begin() + m_gapStart + m_gapLength);
        } else if (i > m_gapStart) {
            std::move(m_data.begin() + m_gapStart + m_gapLength, m_data.begin() + i + m_gapLength,
                      m_data.begin() + m_gapStart);
        }
        m_gapStart = i;
    }
    void grow()
    {
        const int count = size();
        const int extra = std::max(64, count / 8);
        moveGap(count);
        m_data.resize(m_data.size() + size_t(extra));
        m_gapLength += extra;
    }

    std::vector<T> m_data;
    int m_gapStart = 0;
    int m_gapLength = 0;
};
