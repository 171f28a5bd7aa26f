#pragma once
// A membership set over character codes 0..127. Characters of code 128 or more stand for
// double-byte text and are never members of any class, so they never match.
#include <QString>

class SkyCharSet {
public:
    SkyCharSet() = default;
    explicit SkyCharSet(const QString& chars) { assign(chars); }

    void assign(const QString& chars)
    {
        m_bits[0] = m_bits[1] = 0;
        for (QChar c : chars)
            if (c.unicode() < 128)
                m_bits[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
    }
    template <typename Ch>
    bool contains(Ch c) const
    {
        const auto u = static_cast<std::make_unsigned_t<Ch>>(c);
        return u < 128 && (m_bits[u >> 6] >> (u & 63)) & 1;
    }
    SkyCharSet united(const SkyCharSet& other) const
    {
        SkyCharSet s;
        s.m_bits[0] = m_bits[0] | other.m_bits[0];
        s.m_bits[1] = m_bits[1] | other.m_bits[1];
        return s;
    }

private:
    quint64 m_bits[2] = {0, 0};
};
