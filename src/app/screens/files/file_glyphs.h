#pragma once

namespace halvestra::lucide {

// The glyphs only the files views draw: the kinds of nodes, transfers and the operations on a
// node.
inline constexpr char32_t image = 0xE0F6;
inline constexpr char32_t music = 0xE122;
inline constexpr char32_t video = 0xE1A5;
inline constexpr char32_t fileSpreadsheet = 0xE326;
inline constexpr char32_t fileArchive = 0xE30D;
inline constexpr char32_t fileText = 0xE0CC;
inline constexpr char32_t download = 0xE0B2;
inline constexpr char32_t upload = 0xE19E;
inline constexpr char32_t folderOpen = 0xE247;
inline constexpr char32_t folderInput = 0xE334;
inline constexpr char32_t externalLink = 0xE0B9;
inline constexpr char32_t send = 0xE152;
inline constexpr char32_t plus = 0xE13D;
inline constexpr char32_t userX = 0xE1A3;

} // namespace halvestra::lucide
