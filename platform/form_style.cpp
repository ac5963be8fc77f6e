/*
 * Takes Qt's Fusion style and puts off making one icon. A request for the extension arrow without
 * style options gets an icon whose engine only remembers the request; the first paint, measurement
 * or query fetches the real icon from the base style and keeps it. Other icon requests pass
 * straight through.
 */
#include "platform/form_style.h"

#include <QIconEngine>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <optional>

namespace dithora {

namespace {

// An icon made by a style on first use, then answered by that icon.
class DeferredStyleIcon : public QIconEngine {
public:
    DeferredStyleIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // Even this query makes the icon, since only the style can tell whether it has one.
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStyleIcon"); }
    QIconEngine* clone() const override { return new DeferredStyleIcon(*this); }

private:
    const QIcon& Icon() {
        if (!icon_) {
            icon_ = style_ != nullptr ? style_->standardIcon(which_, nullptr, widget_) : QIcon();
        }
        return *icon_;
    }

    // The icon may outlive the style or widget it was asked for; these pointers then turn null,
    // and a missing style yields an empty icon.
    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;
    std::optional<QIcon> icon_;
};

} // namespace

FormStyle::FormStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon FormStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                              const QWidget* widget) const {
    if ((standardIcon == SP_ToolBarHorizontalExtensionButton ||
         standardIcon == SP_ToolBarVerticalExtensionButton) &&
        option == nullptr) {
        // The engine must hold the base style: asking this one again would return another deferred
        // icon, without end.
        return QIcon(new DeferredStyleIcon(baseStyle(), standardIcon, widget));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace dithora
