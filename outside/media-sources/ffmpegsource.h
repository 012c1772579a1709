#pragma once

// "ffmpeg_source": a video (with its sound) from a local file.
void registerFfmpegSource();
