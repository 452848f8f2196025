#include "platform/mdraw/Colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace mdraw {
namespace {

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb classic;  // used without an application
};

// Indexes 0x00..0x18 of the system colour table.
constexpr std::array<SystemColor, 25> kSystemColors{{
    {QPalette::Active, QPalette::Button, qRgb(0xC0, 0xC0, 0xC0)},           // scroll bar
    {QPalette::Active, QPalette::Dark, qRgb(0x00, 0x80, 0x80)},             // desktop
    {QPalette::Active, QPalette::Highlight, qRgb(0x00, 0x00, 0x80)},        // active caption
    {QPalette::Inactive, QPalette::Mid, qRgb(0x80, 0x80, 0x80)},            // inactive caption
    {QPalette::Active, QPalette::Window, qRgb(0xC0, 0xC0, 0xC0)},           // menu
    {QPalette::Active, QPalette::Base, qRgb(0xFF, 0xFF, 0xFF)},             // window
    {QPalette::Active, QPalette::Shadow, qRgb(0x00, 0x00, 0x00)},           // window frame
    {QPalette::Active, QPalette::WindowText, qRgb(0x00, 0x00, 0x00)},       // menu text
    {QPalette::Active, QPalette::Text, qRgb(0x00, 0x00, 0x00)},             // window text
    {QPalette::Active, QPalette::HighlightedText, qRgb(0xFF, 0xFF, 0xFF)},  // caption text
    {QPalette::Active, QPalette::Button, qRgb(0xC0, 0xC0, 0xC0)},           // active border
    {QPalette::Inactive, QPalette::Button, qRgb(0xC0, 0xC0, 0xC0)},         // inactive border
    {QPalette::Active, QPalette::Dark, qRgb(0x80, 0x80, 0x80)},             // application workspace
    {QPalette::Active, QPalette::Highlight, qRgb(0x00, 0x00, 0x80)},        // highlight
    {QPalette::Active, QPalette::HighlightedText, qRgb(0xFF, 0xFF, 0xFF)},  // highlighted text
    {QPalette::Active, QPalette::Button, qRgb(0xC0, 0xC0, 0xC0)},           // button face
    {QPalette::Active, QPalette::Dark, qRgb(0x80, 0x80, 0x80)},             // button shadow
    {QPalette::Disabled, QPalette::Text, qRgb(0x80, 0x80, 0x80)},           // grey text
    {QPalette::Active, QPalette::ButtonText, qRgb(0x00, 0x00, 0x00)},       // button text
    {QPalette::Inactive, QPalette::WindowText, qRgb(0xC0, 0xC0, 0xC0)},     // inactive caption text
    {QPalette::Active, QPalette::Light, qRgb(0xFF, 0xFF, 0xFF)},            // 3D highlight
    {QPalette::Active, QPalette::Shadow, qRgb(0x00, 0x00, 0x00)},           // 3D dark shadow
    {QPalette::Active, QPalette::Midlight, qRgb(0xDF, 0xDF, 0xDF)},         // 3D light
    {QPalette::Active, QPalette::ToolTipText, qRgb(0x00, 0x00, 0x00)},      // info text
    {QPalette::Active, QPalette::ToolTipBase, qRgb(0xFF, 0xFF, 0xE1)},      // info background
}};

}  // namespace

QColor ToQColor(std::uint32_t color) {
    if (color & 0x80000000u) {
        const std::uint32_t index = color & 0xFFu;
        if ((color & 0x7FFFFF00u) != 0 || index >= kSystemColors.size())
            return QColor(Qt::black);
        const SystemColor& sc = kSystemColors[index];
        if (qGuiApp)
            return QGuiApplication::palette().color(sc.group, sc.role);
        return QColor(sc.classic);
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace mdraw
