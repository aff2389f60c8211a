#pragma once
// A list of rules that each hit a given number of times: the first rule that matches is taken and
// counted, and dropped when used up. Rules with times -1 hit every time. Serves the request faults and
// the media faults alike.

#include <QJsonArray>

#include <optional>
#include <vector>

namespace kvsim {

template <typename Rule>
class CountedRules {
public:
    void add(const Rule& rule) { m_rules.push_back(rule); }
    void clear() { m_rules.clear(); }

    // The rules as they stand, each through its toJson().
    QJsonArray toJson() const
    {
        QJsonArray out;
        for (const Rule& rule : m_rules)
            out.append(rule.toJson());
        return out;
    }

protected:
    template <typename Matches>
    std::optional<Rule> takeFirst(Matches matches)
    {
        for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
            if (!matches(*it))
                continue;
            const Rule hit = *it;
            if (it->times > 0 && --it->times == 0)
                m_rules.erase(it);
            return hit;
        }
        return std::nullopt;
    }

private:
    std::vector<Rule> m_rules;
};

}  // namespace kvsim
