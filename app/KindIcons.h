#pragma once

// The pictures of the variable kinds shown in front of variable names in the lists.

#include "app/ImageList.h"

#include <QIcon>
#include <QPixmap>

#include <cstdint>
#include <memory>

// The one picture of each variable kind (0 to 16), shown in front of a variable's name wherever
// the program lists variables: the entry and verification forms, the choice of variables to
// verify. Drawn once, on first use; needs a QGuiApplication.

inline constexpr int KindIconSize = 16;
// The kinds that have a picture of their own; any other byte gets the picture of kind 0.
inline constexpr int KindIconCount = 17;

// The picture of a kind (its top bit ignored).
QPixmap KindPixmap(std::uint8_t kind);
QIcon KindIcon(std::uint8_t kind);
// Every kind's picture, the picture of kind k at index KindImageIndex(k).
std::shared_ptr<const TImageList> KindImageList();
int KindImageIndex(std::uint8_t kind);
