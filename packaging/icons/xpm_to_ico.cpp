// Makes MAINICON.ico from packaging/icons/MAINICON.xpm, the one drawing of the
// program's icon: one 32 x 32 image in the 16 standard colours, "None" pixels
// transparent. Run by hand when the drawing changes (the .ico is kept beside
// it so that a cross build needs no compiler for the build machine):
//   c++ -std=c++20 -o xpm_to_ico xpm_to_ico.cpp
//   ./xpm_to_ico ../../../packaging/icons/MAINICON.xpm MAINICON.ico

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The 16 colours of the classic palette, as the system numbers them.
constexpr std::array<std::uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

int Nearest(std::uint32_t rgb)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            const long a = static_cast<long>((rgb >> shift) & 0xFF);
            const long b = static_cast<long>((kPalette[static_cast<std::size_t>(i)] >> shift) & 0xFF);
            d += (a - b) * (a - b);
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: xpm_to_ico IN.xpm OUT.ico\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> strings;
    for (std::string line; std::getline(in, line);) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open != std::string::npos && close > open)
            strings.push_back(line.substr(open + 1, close - open - 1));
    }
    if (strings.empty()) {
        std::cerr << "no XPM data\n";
        return 1;
    }
    int width = 0, height = 0, colours = 0, chars = 0;
    std::istringstream(strings[0]) >> width >> height >> colours >> chars;
    if (width != 32 || height != 32 || chars != 1 || static_cast<int>(strings.size()) != 1 + colours + height) {
        std::cerr << "expected a 32 x 32 XPM with one character per pixel\n";
        return 1;
    }
    std::map<char, int> index; // -1: transparent
    for (int i = 1; i <= colours; ++i) {
        const std::string& c = strings[static_cast<std::size_t>(i)];
        const auto at = c.find(" c ");
        const std::string value = c.substr(at + 3);
        index[c[0]] = value == "None" ? -1 : Nearest(static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16)));
    }

    // The image: a bitmap header of twice the height (colour bits, then the
    // mask), the palette, 4-bit rows bottom up, then the 1-bit mask rows.
    std::string image;
    Put32(image, 40);
    Put32(image, 32);
    Put32(image, 64);
    Put16(image, 1);
    Put16(image, 4);
    for (int i = 0; i < 6; ++i)
        Put32(image, 0);
    for (std::uint32_t rgb : kPalette) {
        image += static_cast<char>(rgb & 0xFF);         // blue
        image += static_cast<char>((rgb >> 8) & 0xFF);  // green
        image += static_cast<char>((rgb >> 16) & 0xFF); // red
        image += '\0';
    }
    for (int y = height - 1; y >= 0; --y) {
        const std::string& row = strings[static_cast<std::size_t>(1 + colours + y)];
        for (int x = 0; x < width; x += 2) {
            const int a = std::max(0, index.at(row[static_cast<std::size_t>(x)]));
            const int b = std::max(0, index.at(row[static_cast<std::size_t>(x + 1)]));
            image += static_cast<char>((a << 4) | b);
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        const std::string& row = strings[static_cast<std::size_t>(1 + colours + y)];
        for (int x = 0; x < width; x += 8) {
            unsigned bits = 0;
            for (int k = 0; k < 8; ++k)
                if (index.at(row[static_cast<std::size_t>(x + k)]) < 0)
                    bits |= 0x80u >> k;
            image += static_cast<char>(bits);
        }
    }

    std::string file;
    Put16(file, 0);
    Put16(file, 1); // an icon
    Put16(file, 1); // one image
    file += static_cast<char>(32);
    file += static_cast<char>(32);
    file += static_cast<char>(16); // colours
    file += '\0';
    Put16(file, 1); // planes
    Put16(file, 4); // bits per pixel
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 6 + 16);
    file += image;

    std::ofstream out(argv[2], std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
