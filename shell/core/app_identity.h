#pragma once
// The application's identity and look before any window exists: organisation and product names (they
// decide the fallback data location), the Quick Controls style, the application font, the window icon.

class QApplication;

void applyApplicationIdentity(QApplication& app);
