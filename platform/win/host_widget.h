// The Qt widget behind a window of a registered class: turns Qt's events into the window's messages.
#pragma once

#include "platform/win/window_record.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace kv::win::detail {

class HostWidget final : public QWidget {
public:
    HostWidget(std::weak_ptr<WindowRecord> record, QWidget* parent, Qt::WindowFlags flags);

    // Moves (HTCAPTION) or sizes (corner and edge codes) the window with the pointer until the
    // button is released: the layer's own loop, so it behaves alike on every platform.
    void startSizeMove(LRESULT hit, Point cursor);
    bool inSizeMove() const { return sizeMove_.has_value(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct SizeMove {
        LRESULT hit = HTCAPTION;
        Point startCursor;
        Rect startRect;  // window rectangle in screen coordinates
    };

    RecordPtr record() const { return record_.lock(); }
    void pressed(QMouseEvent* e, bool doubleClick);
    void sizeMoveTo(const RecordPtr& r, Point cursor);
    void endSizeMove(const RecordPtr& r, bool cancel);
    void updateCursor(LRESULT hit);
    void platformGeometry();

    std::weak_ptr<WindowRecord> record_;
    std::optional<SizeMove> sizeMove_;
};

}  // namespace kv::win::detail
