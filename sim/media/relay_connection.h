#pragma once
// One socket on /relay?id=<room>: a viewer in group sync sends its touches there as
// {"action":"group/touch","body":{"type","relX","relY","finger"}}; every text message is recorded and
// the touches are repeated on the room's followers (see MediaHub::relayMessage).

#include <QObject>
#include <QWebSocket>

#include <memory>

namespace kvsim {

class MediaHub;

class RelayConnection : public QObject {
    Q_OBJECT
public:
    // holdClose: the client's close is never answered (see RelayRooms::holdClose).
    RelayConnection(std::unique_ptr<QWebSocket> socket, QString room, int number, MediaHub& hub, bool holdClose);
    ~RelayConnection() override;

signals:
    void finished(kvsim::RelayConnection* self);

private:
    std::unique_ptr<QWebSocket> m_socket;
    const QString m_room;
    const int m_number;
};

}  // namespace kvsim
