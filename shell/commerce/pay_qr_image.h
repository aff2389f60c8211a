#pragma once
// The payment code as the shell shows it.

#include <QString>

// A PNG data URL of the payload's QR code (MEDIUM error correction, 8 px per module, a 32 px white
// quiet zone); empty for an empty payload or one that no QR version holds.
QString makePayQrDataUrl(const QString& payload);

// Which app to scan with, read from the payload alone: WeChat's payloads name wxpay or weixin.
QString payQrHintFor(const QString& payload);
