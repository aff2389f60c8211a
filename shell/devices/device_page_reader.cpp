#include "devices/device_page_reader.h"

#include "app/reply_rule.h"
#include "devices/device_json.h"
#include "devices/device_record_rules.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

using namespace device_record;

// Containers nested deeper than this go to the full parser, which has its own limit.
constexpr int kMaxDepth = 64;
// An integer of more digits may not fit a double exactly; the full parser keeps it as an integer.
constexpr int kMaxIntegerDigits = 15;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The UTF-16 unit of four hex digits, already checked.
char16_t hexUnit(const char* at)
{
    return char16_t(hexDigit(at[0]) << 12 | hexDigit(at[1]) << 8 | hexDigit(at[2]) << 4 | hexDigit(at[3]));
}

// The keys of device_record by length, so that a member's name is compared with a few at most.
class KeyLookup {
public:
    KeyLookup()
    {
        for (int k = 0; k < KeyCount; ++k)
            m_byLength[keyNames[k].size()].push_back(Key(k));
    }

    std::optional<Key> find(std::string_view name) const
    {
        if (name.size() >= m_byLength.size())
            return std::nullopt;
        for (Key k : m_byLength[name.size()])
            if (std::memcmp(keyNames[k].data(), name.data(), name.size()) == 0)
                return k;
        return std::nullopt;
    }

private:
    std::array<std::vector<Key>, 16> m_byLength;
};

// The texts of one page that repeat (rooms, labels, models, severities) made once and shared by
// every row that holds them: fewer allocations now, less memory for as long as the rows live.
class TextCache {
public:
    QString text(std::string_view raw)
    {
        if (raw.size() > kLongest)
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        auto it = m_texts.find(raw);
        if (it == m_texts.end())
            it = m_texts.emplace(raw, QString::fromUtf8(raw.data(), qsizetype(raw.size()))).first;
        return it->second;
    }

private:
    static constexpr size_t kLongest = 24;
    std::unordered_map<std::string_view, QString> m_texts;
};

// A member as the scanner found it: strings and numbers with what they hold, containers by kind only.
struct Member {
    enum Kind : quint8 { Absent, String, Number, True, False, Null, Array, Object };
    Kind kind = Absent;
    bool escaped = false;
    std::string_view raw;  // a string's bytes between the quotes
    double number = 0;

    QString text(TextCache& cache) const
    {
        if (kind == String)
            return escaped ? unescaped() : cache.text(raw);
        return kind == Number ? jsonToString(QJsonValue(number)) : QString();
    }

    // The value a full parse gives: a number that is whole is an integer there too, and for what the
    // record rules ask of it (a number, a flag, a text) an empty container is any container.
    QJsonValue value(TextCache& cache) const
    {
        switch (kind) {
        case String:
            return QJsonValue(text(cache));
        case Number:
            return QJsonValue(number);
        case True:
            return QJsonValue(true);
        case False:
            return QJsonValue(false);
        case Null:
            return QJsonValue(QJsonValue::Null);
        case Array:
            return QJsonValue(QJsonArray());
        case Object:
            return QJsonValue(QJsonObject());
        case Absent:
            break;
        }
        return QJsonValue(QJsonValue::Undefined);
    }

private:
    // The scanner has checked every escape, so this only rewrites them.
    QString unescaped() const
    {
        QString out;
        out.reserve(qsizetype(raw.size()));
        const char* p = raw.data();
        const char* const end = p + raw.size();
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '\\')
                ++p;
            out.append(QString::fromUtf8(run, p - run));
            if (p == end)
                break;
            const char c = p[1];
            p += 2;
            switch (c) {
            case 'b':
                out.append(u'\b');
                break;
            case 'f':
                out.append(u'\f');
                break;
            case 'n':
                out.append(u'\n');
                break;
            case 'r':
                out.append(u'\r');
                break;
            case 't':
                out.append(u'\t');
                break;
            case 'u':
                out.append(QChar(hexUnit(p)));
                p += 4;
                break;
            default:
                out.append(QLatin1Char(c));
                break;
            }
        }
        return out;
    }
};

// The members of one device object that the record rules read.
class ScannedFields {
public:
    explicit ScannedFields(TextCache& cache)
        : m_cache(cache)
    {
    }

    Member& operator[](Key key) { return m_members[key]; }
    Member& groupId() { return m_groupId; }
    Member& groupName() { return m_groupName; }

    bool contains(Key key) const { return m_members[key].kind != Member::Absent; }
    QString text(Key key) const { return m_members[key].text(m_cache); }
    QJsonValue value(Key key) const { return m_members[key].value(m_cache); }
    std::optional<GroupFolder> group() const
    {
        if (m_members[KeyGroup].kind != Member::Object)
            return std::nullopt;
        return GroupFolder{m_groupId.value(m_cache).toInt(), m_groupName.text(m_cache)};
    }

private:
    TextCache& m_cache;
    std::array<Member, KeyCount> m_members;
    Member m_groupId;
    Member m_groupName;
};

// A strict JSON reader over the page's bytes. Each step returns false where the bytes leave the plain
// shape it reads; the caller then gives the whole body to the full parser.
class PageScanner {
public:
    explicit PageScanner(const QByteArray& body)
        : m_begin(body.constData())
        , m_p(m_begin)
        , m_end(m_begin + body.size())
    {
    }

    // The list's rows and elements, and where the value of "data" lies in the body.
    bool scanRoot(DevicePage& page, qsizetype& dataFrom, qsizetype& dataTo)
    {
        bool seenData = false;
        const bool ok = members(1, [&](std::string_view key) {
            if (key != "data")
                return skipValue(1);
            if (seenData)
                return false;
            seenData = true;
            dataFrom = m_p - m_begin;
            if (!(peek('[') ? list(page) : dataObject(page)))
                return false;
            dataTo = m_p - m_begin;
            return true;
        });
        skipSpace();
        return ok && seenData && m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool peek(char c)
    {
        skipSpace();
        return m_p < m_end && *m_p == c;
    }

    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++m_p;
        return true;
    }

    // An object's members: each key goes to onMember with the reader on its value.
    template <typename OnMember>
    bool members(int depth, OnMember onMember)
    {
        if (depth > kMaxDepth || !take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            std::string_view key;
            bool escaped = false;
            if (!peek('"') || !string(key, escaped) || escaped || !take(':') || !onMember(key))
                return false;
        } while (take(','));
        return take('}');
    }

    // One UTF-8 sequence from a lead byte of 0x80 or above, by the rules a strict decoder keeps: no
    // overlong form, no surrogate, nothing beyond U+10FFFF.
    bool utf8Sequence()
    {
        const auto byte = [&](qsizetype i) { return quint8(m_p[i]); };
        const quint8 lead = byte(0);
        int length = 0;
        quint8 low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (m_end - m_p < length || byte(1) < low || byte(1) > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        m_p += length;
        return true;
    }

    bool hex4(const char* at) const
    {
        if (m_end - at < 4)
            return false;
        for (int i = 0; i < 4; ++i)
            if (!std::isxdigit(quint8(at[i])))
                return false;
        return true;
    }

    // A string at '"'; raw gets its bytes between the quotes.
    bool string(std::string_view& raw, bool& escaped)
    {
        const char* const from = ++m_p;
        while (m_p < m_end) {
            const quint8 c = quint8(*m_p);
            if (c == '"') {
                raw = std::string_view(from, size_t(m_p - from));
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!utf8Sequence())
                    return false;
                continue;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            escaped = true;
            if (m_end - m_p < 2)
                return false;
            const char e = m_p[1];
            if (e != 'u') {
                if (e == 0 || !std::strchr("\"\\/bfnrt", e))
                    return false;
                m_p += 2;
                continue;
            }
            // Only whole characters: a high surrogate takes its low half at once, a lone half fails.
            if (!hex4(m_p + 2))
                return false;
            const char16_t unit = hexUnit(m_p + 2);
            m_p += 6;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u' || !hex4(m_p + 2))
                    return false;
                const char16_t low = hexUnit(m_p + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                m_p += 6;
            }
        }
        return false;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A number by JSON's grammar; plain integers are read at once, the rest through from_chars.
    bool number(double& value)
    {
        const char* const from = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        qint64 whole = 0;
        int digits = 0;
        if (*m_p == '0') {
            ++m_p;
            digits = 1;
        } else {
            for (; m_p < m_end && isDigit(*m_p); ++m_p, ++digits)
                if (digits < kMaxIntegerDigits)
                    whole = whole * 10 + (*m_p - '0');
        }
        bool plain = true;
        if (m_p < m_end && *m_p == '.') {
            plain = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            plain = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (plain) {
            if (digits > kMaxIntegerDigits)
                return false;
            value = *from == '-' ? -double(whole) : double(whole);
            return true;
        }
        const auto [end, error] = std::from_chars(from, m_p, value);
        return error == std::errc() && end == m_p;
    }

    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    // Any value, checked and passed over.
    bool skipValue(int depth)
    {
        Member ignored;
        return member(ignored, depth);
    }

    // Any value; scalars are kept in m, containers only checked.
    bool member(Member& m, int depth)
    {
        skipSpace();
        if (m_p == m_end)
            return false;
        m = Member();
        switch (*m_p) {
        case '"':
            m.kind = Member::String;
            return string(m.raw, m.escaped);
        case '{':
            m.kind = Member::Object;
            return members(depth + 1, [&](std::string_view) { return skipValue(depth + 1); });
        case '[':
            m.kind = Member::Array;
            return elements(depth + 1, [&] { return skipValue(depth + 1); });
        case 't':
            m.kind = Member::True;
            return literal("true");
        case 'f':
            m.kind = Member::False;
            return literal("false");
        case 'n':
            m.kind = Member::Null;
            return literal("null");
        default:
            m.kind = Member::Number;
            return number(m.number);
        }
    }

    template <typename OnElement>
    bool elements(int depth, OnElement onElement)
    {
        if (depth > kMaxDepth || !take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (!onElement())
                return false;
        } while (take(','));
        return take(']');
    }

    // "data" as an object: its one "list" must be an array; anything else is left to the full parser.
    bool dataObject(DevicePage& page)
    {
        bool seenList = false;
        const bool ok = members(2, [&](std::string_view key) {
            if (key != "list")
                return skipValue(2);
            if (seenList || !peek('['))
                return false;
            seenList = true;
            return list(page);
        });
        return ok && seenList;
    }

    bool list(DevicePage& page)
    {
        return elements(3, [&] {
            ++page.elements;
            if (!peek('{'))
                return skipValue(3);
            return device(page);
        });
    }

    // A device object; as in a full parse, the last of a repeated key counts.
    bool device(DevicePage& page)
    {
        static const KeyLookup keys;
        ScannedFields fields(m_texts);
        const bool ok = members(4, [&](std::string_view name) {
            const std::optional<Key> key = keys.find(name);
            if (!key)
                return skipValue(4);
            if (*key == KeyGroup && peek('{'))
                return group(fields);
            return member(fields[*key], 4);
        });
        if (!ok)
            return false;
        if (std::optional<DeviceRow> row = rowFrom(fields))
            page.rows.append(std::move(*row));
        return true;
    }

    bool group(ScannedFields& fields)
    {
        fields[KeyGroup] = Member();
        fields[KeyGroup].kind = Member::Object;
        fields.groupId() = Member();
        fields.groupName() = Member();
        return members(5, [&](std::string_view name) {
            if (name == "id")
                return member(fields.groupId(), 5);
            if (name == "name")
                return member(fields.groupName(), 5);
            return skipValue(5);
        });
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    TextCache m_texts;
};

}  // namespace

std::optional<DevicePage> scanDevicePage(const QByteArray& body)
{
    DevicePage page;
    page.rows.reserve(256);
    qsizetype dataFrom = 0, dataTo = 0;
    if (!PageScanner(body).scanRoot(page, dataFrom, dataTo))
        return std::nullopt;
    // The envelope is small once the list is out: the full parser reads it, so that its members are
    // exactly what a full parse of the body holds.
    QByteArray envelope = body.left(dataFrom);
    envelope.append("null");
    envelope.append(body.constData() + dataTo, body.size() - dataTo);
    const QJsonDocument doc = QJsonDocument::fromJson(envelope);
    if (!doc.isObject())
        return std::nullopt;
    page.envelope = doc.object();
    page.envelope.remove(QLatin1String("data"));
    return page;
}

std::optional<DevicePage> readDevicePage(const QByteArray& body)
{
    if (std::optional<DevicePage> page = scanDevicePage(body))
        return page;
    QString parseError;
    DevicePage page;
    page.envelope = replyObject(body, &parseError);
    const std::optional<QJsonArray> list = parseError.isEmpty() ? deviceListOf(page.envelope) : std::nullopt;
    if (!list)
        return std::nullopt;
    page.envelope.remove(QLatin1String("data"));
    page.rows = deviceRowsFromJson(*list);
    page.elements = list->size();
    return page;
}
