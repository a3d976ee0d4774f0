#pragma once
// A small scene that shows the engine at work: colour-emoji goods to drag onto a shelf (they glide
// back when dropped on nothing), a crate falling onto a floor, a button that pops in, and text in
// Latin, Japanese and Korean.
#include <string>

namespace sw {

void RegisterTestbedScene();  // as "Testbed"
// Headless: plays the testbed for a few seconds, drags a good onto the shelf and saves screenshots
// into outDir. Returns the number of screenshots written.
int RunTestbedDemo(const std::string& outDir);

}  // namespace sw
