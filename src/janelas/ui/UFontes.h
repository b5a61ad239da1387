#pragma once
// The faces the layout names, with stand-ins where they are not installed: "Sailec Regular" is
// replaced by Inter (carried inside the program), "Tahoma" and "Segoe UI Light" by the closest
// face the machine has. Sizes are character heights in pixels, as the layout gives them.

#include <QColor>
#include <QFont>

void ConfiguraFontes();
QFont FonteSailec(int pixels, bool negrito = false);
QFont FonteTahoma(int pixels, bool negrito = false);
QFont FonteSegoeLight(int pixels);

// Fills the widget's background with a flat colour.
class QWidget;
void PintaFundo(QWidget* widget, const QColor& cor);

// Colours of the layout.
namespace Cores {
inline const QColor AzulEscuro{0x00, 0x33, 0x6A};   // title bars, window backgrounds
inline const QColor Verde{0x18, 0xAD, 0xA1};        // command panels, frames (24, 173, 161)
inline const QColor AzulFoco{0x00, 0x53, 0xA6};     // focus ring of the question window
inline const QColor CinzaEsmaecer{79, 79, 79};      // dimming overlay
} // namespace Cores
