// A PNG file turned into a picture ('PICT'): the resource compiler's bitmap input.
#pragma once

#include <string>
#include <vector>

// The picture's bytes, or empty (with `error` set) when the file is not a PNG it can read.
// Transparent pixels are laid over white, as the picture has no alpha.
std::vector<unsigned char> PictureFromPng(const std::string& path, std::string* error);
