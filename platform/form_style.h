#pragma once
// The look of every form: Fusion, so that positions and sizes mean the same on every desktop.

#include <QProxyStyle>

namespace dithora {

// Fusion, except that the arrow a toolbar or menu bar shows when its items overflow is decoded only
// when first drawn: each menu bar asks for it when made, and decoding it there loads every
// image-format plugin, while the forms' fixed-size menu bars never overflow.
class FormStyle : public QProxyStyle {
public:
    FormStyle();
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

} // namespace dithora
