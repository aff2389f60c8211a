/*
 * Fills the launch configuration from the environment and the command line, and turns option text
 * into numbers without ever failing. readCastEnvironment has to run before parseCastOptions,
 * because it sets the API base unconditionally and would overwrite a value from --api.
 * normaliseStreamSize belongs after both, since parsing stores sizes as they come, including 0 for
 * text without digits.
 */
#include "cast/session/cast_config.h"

#include <limits>

namespace kvcast {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The sign and the magnitude, the magnitude held at the largest 64-bit value.
struct Decimal {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

Decimal scanDecimal(std::string_view text)
{
    Decimal d;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const std::uint64_t digit = std::uint64_t(text[i] - '0');
        // The bound is tested before multiplying, so nothing wraps. With 1844674407370955161 so
        // far, a digit 5 gives exactly the 64-bit maximum, while a 6 is held there. Once at the
        // top, further digits leave it there.
        d.magnitude = d.magnitude > (top - digit) / 10 ? top : d.magnitude * 10 + digit;
    }
    return d;
}

}  // namespace

template <typename T>
T parseDecimalOption(std::string_view text)
{
    const Decimal d = scanDecimal(text);
    constexpr auto hi = std::numeric_limits<T>::max();
    if (!d.negative)
        return d.magnitude > std::uint64_t(hi) ? hi : T(d.magnitude);
    if constexpr (std::numeric_limits<T>::is_signed) {
        constexpr auto lo = std::numeric_limits<T>::min();
        // Negating the minimum itself would overflow, so it is first moved one towards zero. For a
        // 32-bit field, -2147483648 becomes -2147483647, then 2147483647, and the added 1 gives
        // 2147483648. Magnitudes from there on return the minimum, so the cast below sees smaller
        // ones only.
        const std::uint64_t limit = std::uint64_t(-(lo + 1)) + 1;
        return d.magnitude >= limit ? lo : T(-std::int64_t(d.magnitude));
    } else {
        return 0;
    }
}

// The template body is visible only in this source file, so each type other files use needs an
// instantiation here, or their calls fail to link.
template std::int32_t parseDecimalOption<std::int32_t>(std::string_view);
template std::uint32_t parseDecimalOption<std::uint32_t>(std::string_view);
template std::uint64_t parseDecimalOption<std::uint64_t>(std::string_view);

std::string defaultApiBase()
{
    return KV_ADMIN_ORIGIN "/backend";
}

void readCastEnvironment(CastConfig& config, TokenSources& sources, EnvLookup lookup)
{
    const auto value = [lookup](const char* name) -> std::string {
        const char* v = lookup(name);
        return v ? std::string(v) : std::string();
    };
    config.apiBase = defaultApiBase();
    if (auto token = value("KV_WEB_TOKEN"); !token.empty()) {
        config.token = std::move(token);
        sources.environment = true;
    }
    if (auto api = value("KV_WEB_API"); !api.empty())
        config.apiBase = std::move(api);
    if (auto sbid = value("KV_SBID"); !sbid.empty())
        config.sbid = std::move(sbid);
}

namespace {

struct TextOption {
    std::string_view name;
    std::string CastConfig::*field;
};

// Two names may share a field: --sbid and --device both write sbid, so the later one on the
// command line wins.
const TextOption textOptions[] = {
    {"--api", &CastConfig::apiBase},
    {"--token", &CastConfig::token},
    {"--sbid", &CastConfig::sbid},
    {"--device", &CastConfig::sbid},
    {"--role", &CastConfig::role},
    {"--media-url", &CastConfig::mediaUrl},
    {"--media-token", &CastConfig::mediaToken},
    {"--log-file", &CastConfig::logFile},
    {"--theme", &CastConfig::theme},
    {"--relay-url", &CastConfig::relayUrl},
    {"--relay-id", &CastConfig::relayId},
};

struct IntOption {
    std::string_view name;
    std::int32_t CastConfig::*field;
};

const IntOption intOptions[] = {
    {"--slot", &CastConfig::slot},
    {"--w", &CastConfig::width},
    {"--h", &CastConfig::height},
    {"--fps", &CastConfig::fps},
};

// Stores the value when the name is an option; false for an unknown name.
bool applyOption(CastConfig& config, std::string_view name, std::string_view value)
{
    for (const auto& o : textOptions) {
        if (name == o.name) {
            config.*o.field = std::string(value);
            return true;
        }
    }
    for (const auto& o : intOptions) {
        if (name == o.name) {
            config.*o.field = parseDecimalOption<std::int32_t>(value);
            return true;
        }
    }
    if (name == "--bps")
        config.bps = parseDecimalOption<std::uint32_t>(value);
    else if (name == "--shell-hwnd")
        config.shellHwnd = parseDecimalOption<std::uint64_t>(value);
    else if (name == "--shell-pid")
        config.shellPid = parseDecimalOption<std::uint32_t>(value);
    else
        return false;
    return true;
}

}  // namespace

void parseCastOptions(CastConfig& config, TokenSources& sources, const std::vector<std::string_view>& args)
{
    // The last argument can only be a value or an unknown word: a name there has no value and is skipped.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // An unknown word advances by one only, so the word after it is still tried as a name. For
        // --w --h 20, width takes the text --h, which parses to 0, and the 20 left in last place
        // is ignored.
        if (!applyOption(config, args[i], args[i + 1]))
            continue;
        if (args[i] == "--token")
            sources.commandLine = !config.token.empty();
        ++i;  // the value is used up, whatever it looks like
    }
}

void normaliseStreamSize(CastConfig& config)
{
    // Clearing the lowest bit rounds down to even, so 751 becomes 750. The test against 2 comes
    // first because 1 would otherwise round to 0.
    config.width = config.width < 2 ? 750 : config.width & ~1;
    config.height = config.height < 2 ? 1334 : config.height & ~1;
}

bool isUserRole(const CastConfig& config)
{
    return config.role == "user";
}

}  // namespace kvcast
