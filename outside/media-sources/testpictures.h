#pragma once

// Pictures of any size for the slideshow's tests and benchmark, written row
// by row with libpng and libjpeg-turbo (FFmpeg refuses to make the largest).
// Their top half is red, their bottom half blue, so that a picture shown
// upside down, cut or stretched is told apart.

#include <cstdint>
#include <string>

enum class PictureFormat { Png, InterlacedPng, Jpeg };

// Writes the picture to path; throws when it cannot.
void writeHalvesPicture(const std::string &path, PictureFormat format, uint32_t cx, uint32_t cy);

// The same picture, made by the first process that asks for it in a folder
// of its own below the temporary folder, and reused by every later one
// (each test runs in a process of its own).
std::string cachedHalvesPicture(PictureFormat format, uint32_t cx, uint32_t cy);
