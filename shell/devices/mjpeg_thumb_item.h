#pragma once
// MjpegThumbItem, the QML type MjpegThumb: plays one device's thumbnail stream (multipart MJPEG over
// HTTP, or a single JPEG that it fetches again) and paints the newest frame. Parts that arrive before
// the next frame is due are passed over unread; a decoded frame is scaled to the item once, so that
// painting it is a plain copy. All items share one
// network manager and at most 20 streams run at once in the whole application; the rest wait in
// arrival order. Stalls and failures reconnect with back-off. GUI thread only.

#include "devices/mjpeg_parser.h"
#include "devices/tile_frame.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

class MjpegThumbItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(int fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)

public:
    enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2 };
    Q_ENUM(FillMode)

    static constexpr int kSlotLimit = 20;
    static constexpr int kStallMs = 3000;
    static constexpr int kDecodeIntervalMs = 500;
    static constexpr int kReconnectFloorMs = 200;

    explicit MjpegThumbItem(QQuickItem* parent = nullptr);
    ~MjpegThumbItem() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hasFrame() const { return !frame.isNull(); }
    int fillMode() const { return m_fillMode; }
    void setFillMode(int mode);

    void paint(QPainter* painter) override;

signals:
    void urlChanged();
    void activeChanged();
    void hasFrameChanged();
    void fillModeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    static QNetworkAccessManager* sharedNetwork();

    void startStream();
    void stopStream();
    void releaseSlot();
    void dropReply();
    void onReadyRead();
    void onFinished();
    void onStall();
    void scheduleReconnect(int ms);
    // The decoded frame, or a null image when it is thinned out or does not decode.
    QImage decodeFrame(QByteArrayView jpeg);
    bool frameDue() const { return !decodeClock.isValid() || decodeClock.elapsed() >= kDecodeIntervalMs; }
    void showFrame(QImage image);
    qreal devicePixelRatio() const;
    bool wantsStream() const { return m_active && itemVisible && !m_url.isEmpty(); }

    QString m_url;
    bool m_active = true;
    bool holdsSlot = false;
    bool itemVisible = true;
    int m_fillMode = PreserveAspectCrop;
    QImage frame;
    TileFrame m_tileFrame;  // frame, scaled to the item as it was when last painted or decoded
    MjpegParser parser;  // the received bytes not yet consumed and the part being collected
    QPointer<QNetworkReply> reply;
    QTimer reconnectTimer;
    QTimer stallTimer;
    QElapsedTimer decodeClock;
    int retryCount = 0;
    int stallCount = 0;

    static int activeStreams;
    static QList<QPointer<MjpegThumbItem>> waitQueue;
};
