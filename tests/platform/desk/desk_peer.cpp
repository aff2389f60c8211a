// Another process on the desktop, driven by the desk tests: one command per line on stdin, one
// answer line per command on stdout, and an "event ..." line for every message its windows receive.
//
// Texts and payloads travel hex-encoded ("-" for empty) so that any byte survives the line format;
// long payloads are reported by digest (peer_payload.h).
//
// With --forge-send <window> <hex> or --forge-post <window> <message> it instead acts as another
// user: it drops its effective uid to nobody, keeping a file-system uid that can still reach the
// private desktop directory, sends one raw packet and reports what the receiver did with it.
#include "platform/desk/desk.h"
#include "platform/desk/directory.h"
#include "platform/desk/entries.h"
#include "platform/desk/wire.h"

#include "peer_payload.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

namespace desk = kv::desk;

namespace {

constexpr uid_t kNobody = 65534;

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

std::string unhex(const QString& text)
{
    return text == "-" ? std::string{} : QByteArray::fromHex(text.toLatin1()).toStdString();
}

std::uint64_t number(const QString& text)
{
    return text.toULongLong();
}

// What this process's windows do with what they receive.
struct Behaviour {
    std::int64_t answer = 1;
    desk::Handle bounceTo = 0;  // send copy-data here from inside the copy-data handler
};
Behaviour behaviour;

desk::WindowCallbacks callbacks()
{
    desk::WindowCallbacks callbacks;
    callbacks.posted = [](const desk::PostedMessage& message) {
        say("event post " + std::to_string(message.to) + ' ' + std::to_string(message.message) + ' '
            + std::to_string(message.wParam) + ' ' + std::to_string(message.lParam) + ' '
            + std::to_string(message.sender.pid));
    };
    callbacks.copyData = [](const desk::CopyData& copy) -> std::int64_t {
        say("event copy " + std::to_string(copy.to) + ' ' + std::to_string(copy.from) + ' ' + std::to_string(copy.tag)
            + ' ' + payloadText(QByteArray::fromStdString(copy.bytes)).toStdString() + ' '
            + std::to_string(copy.sender.pid));
        if (behaviour.bounceTo != 0) {
            const auto answer = desk::sendCopyData(copy.to, behaviour.bounceTo, copy.tag, "bounced:" + copy.bytes);
            say("event bounced " + (answer ? std::to_string(*answer) : std::string("none")));
        }
        return behaviour.answer;
    };
    callbacks.raise = [](const desk::RaiseRequest& request) {
        say("event raise " + std::to_string(request.to) + ' ' + std::to_string(request.flags) + ' '
            + std::to_string(request.sender.pid));
    };
    return callbacks;
}

std::string run(const QStringList& words)
{
    const QString verb = words.value(0);
    if (verb == "register" && words.size() >= 3) {
        const desk::WindowSpec spec{words[1].toStdString(), unhex(words[2]), words.value(3) != "hidden",
                                    number(words.value(4)), static_cast<pid_t>(words.value(5).toInt())};
        return "registered " + std::to_string(desk::registerWindow(spec, callbacks()));
    }
    if (verb == "unregister" && words.size() == 2) {
        desk::unregisterWindow(number(words[1]));
        return "ok";
    }
    if (verb == "title" && words.size() == 3)
        return desk::setTitle(number(words[1]), unhex(words[2])) ? "ok" : "failed";
    if (verb == "visible" && words.size() == 3)
        return desk::setVisible(number(words[1]), words[2] == "1") ? "ok" : "failed";
    if (verb == "answer" && words.size() == 2) {
        behaviour.answer = words[1].toLongLong();
        return "ok";
    }
    if (verb == "bounce" && words.size() == 2) {
        behaviour.bounceTo = number(words[1]);
        return "ok";
    }
    if (verb == "send" && words.size() >= 5) {
        const auto timeout = std::chrono::milliseconds(words.value(5, "5000").toInt());
        const auto answer =
            desk::sendCopyData(number(words[1]), number(words[2]), number(words[3]), unhex(words[4]), timeout);
        return "sent " + (answer ? std::to_string(*answer) : std::string("none"));
    }
    if (verb == "post" && words.size() >= 5) {
        const int count = words.value(5, "1").toInt();
        int taken = 0;
        for (int index = 0; index < count; ++index)
            taken += desk::post(number(words[1]), words[2].toUInt(), number(words[3]) + index, words[4].toLongLong());
        return "posted " + std::to_string(taken);
    }
    if (verb == "raise" && words.size() == 3)
        return std::string("raised ") + (desk::requestRaise(number(words[1]), words[2].toUInt()) ? "1" : "0");
    return "unknown command";
}

// Sends one packet to the window's process as uid nobody; prints "answered <n>" or "refused".
int forge(desk::Handle window, const std::string& packet, bool expectAnswer)
{
    namespace detail = kv::desk::detail;
    const std::optional<std::string> directory = detail::openDirectory();
    const std::optional<detail::Entry> target = directory ? detail::readEntry(*directory, window) : std::nullopt;
    if (!target) {
        say("no such window");
        return 1;
    }
    // The kernel reports the effective uid as the socket peer; the file-system uid 0 still
    // reaches the 0700 desktop directory, which a real stranger could not.
    if (::setresuid(kNobody, kNobody, 0) != 0) {
        say("cannot change uid");
        return 2;
    }
    ::setfsuid(0);
    const int fd = detail::connectTo(detail::socketPath(*directory, target->info.pid, target->processStart));
    if (fd < 0) {
        say("cannot connect");
        return 1;
    }
    // The receiver may have refused the connection before the packet went out.
    if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size())) {
        say(errno == EPIPE || errno == ECONNRESET ? "refused" : "cannot send");
        return 0;
    }
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 10000) <= 0) {
        say(expectAnswer ? "no answer" : "kept open");
        return 0;
    }
    detail::PacketHeader reply;
    char buffer[sizeof reply];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0 && detail::decodeHeader(buffer, static_cast<size_t>(got), reply))
        say("answered " + std::to_string(reply.lParam));
    else
        say("refused");
    return 0;
}

int forgeFromArguments(const QStringList& arguments)
{
    namespace detail = kv::desk::detail;
    const desk::Handle window = number(arguments.value(2));
    detail::PacketHeader header;
    header.magic = detail::kPacketMagic;
    header.to = window;
    if (arguments.value(1) == "--forge-send") {
        const std::string bytes = unhex(arguments.value(3));
        header.kind = detail::PacketKind::Send;
        header.length = static_cast<std::uint32_t>(bytes.size());
        header.wParam = 0x4B565043;
        return forge(window, detail::encodeHeader(header, bytes.data(), bytes.size()), true);
    }
    header.kind = detail::PacketKind::Post;
    header.message = arguments.value(3).toUInt();
    return forge(window, detail::encodeHeader(header, nullptr, 0), false);
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    if (arguments.value(1).startsWith("--forge-"))
        return forgeFromArguments(arguments);

    QCoreApplication application(argc, argv);
    desk::attachEventLoop();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            application.quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QString line = QString::fromStdString(pending.substr(0, end)).trimmed();
            pending.erase(0, end + 1);
            if (line == "quit") {
                application.quit();
                return;
            }
            say(run(line.split(' ', Qt::SkipEmptyParts)));
        }
    });
    say("ready " + std::to_string(::getpid()));
    return application.exec();
}
