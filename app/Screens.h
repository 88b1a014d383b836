// The full-window pictures: the intro, and the victory and death pictures that end the game.
// Used by the frame loop (app/Frame.cpp) while App.pictureShown is set, and by InitializeApp's names.
#pragma once

#include <string>

class Actor;

// The pictures, registered in App.textures by InitializeApp (read from "textures/").
extern const char* const kDeathPicture;     // "death.tga"
extern const char* const kVictoryPicture;   // "victory.tga"
extern const char* const kIntroPicture;     // "intro1.tga"

// The picture the state of the game calls for: the death picture when the craft is dead (whatever
// the satellite), the victory picture when only the satellite is, the intro while neither is. A
// null actor has not been created and counts as alive. Keeps no pointer.
const char* ChoosePicture(const Actor* craft, const Actor* satellite);

// Draws ChoosePicture's picture for App.player and the satellite. Called by the frame loop once per
// iteration while App.pictureShown is set, before the swap; the world stays frozen meanwhile.
void DrawPictureScreen();

// Clears the window and draws the picture registered in App.textures under `name` over the 1024 x 768
// pixels at the window's lower-left corner, whatever the window's size (the rest stays black from the
// next clear on). Loads nothing: a name that was never registered draws a white quad. Leaves the
// attributes and the projection stack as it found them, with the projection matrix selected.
// GL context current.
void DrawPicture(const std::string& name);
