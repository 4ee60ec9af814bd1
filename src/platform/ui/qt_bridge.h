#pragma once
// Conversions between the layer's plain types and Qt's, and the event hook every
// control uses to see its widget's events without subclassing it.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "platform/color.h"
#include "platform/font.h"

namespace ui {

inline QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string StdStr(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// System colours (top byte set) have no palette here: they show as window text black.
QColor ToQColor(platform::TColor color);
platform::TColor FromQColor(const QColor& color);
QFont ToQFont(const platform::TFont& font);
// Name, size in points and style from a Qt font; colour, character set and pitch stay.
void AssignFromQFont(platform::TFont& font, const QFont& qfont);

class EventHook : public QObject {
public:
    using Handler = std::function<bool(QObject*, QEvent*)>;
    EventHook(QObject* parent, Handler handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    Handler handler_;
};

}  // namespace ui
