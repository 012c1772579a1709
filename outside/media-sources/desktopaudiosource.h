#pragma once

// "wasapi_output_capture": the sound the machine plays. The id is the one
// profiles and programs already use for desktop audio.
void registerDesktopAudioSource();
