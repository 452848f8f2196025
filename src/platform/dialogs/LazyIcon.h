#pragma once

#include <QIcon>

#include <functional>

// An icon whose picture is drawn when it is first painted or asked about,
// not when it is made: tool and list pictures that are not on screen at
// start cost nothing then. The picture is drawn once for all copies and
// behaves in every way as the icon the function returns. Given the size of
// the picture the function draws, laying out an icon does not draw it.
QIcon LazyIcon(std::function<QIcon()> draw, QSize size = {});
