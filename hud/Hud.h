// The cockpit overlay: direction, speed and shield read-outs, the crosshair and the satellite marker.
// One instance, App.hud; InitializeApp loads it and DrawFrame draws it last, over every game frame.
#pragma once

#include <array>

#include <LinearMath/btVector3.h>

#include "hud/SpriteCover.h"
#include "render/Font.h"
#include "render/Texture.h"

class Actor;

// Everything one frame of the overlay shows, read from the camera, the craft and the satellite.
struct HudReadings {
    btVector3 viewDir{0, 0, 0};          // the camera's view direction (world)
    btVector3 side{0, 0, 0};             // the camera's right-hand direction (world)
    btVector3 cameraPosition{0, 0, 0};   // world units
    float speed = 0.0f;                  // the craft's speed, world units per second
    int shield = 0;                      // the craft's hit points
    bool hasSatellite = false;           // false: no marker at all
    btVector3 satellitePosition{0, 0, 0};
};

// One read-out line: where its baseline starts (window pixels from the lower-left corner), its text
// and whether it is printed in the warning colour instead of green.
struct HudLine {
    float x = 0.0f;
    float y = 0.0f;
    char text[64] = {};
    bool warning = false;
};

// The eight read-out lines of a frame, in print order: "VIEW DIR" and the view direction,
// "HORZ DIR" and the side direction, "VELOCITY:" and the speed, "SHIELD:" and the hit points, the
// last one a warning below 25.
std::array<HudLine, 8> HudLines(const HudReadings& readings);

// Where the satellite marker stands. `toSatellite` is the satellite's position minus the camera's,
// `view` the view direction. True when the satellite is more than 35 degrees off the view direction,
// with `degrees` the marker's turn counter-clockwise from straight above the screen centre; false
// (no marker) within 35 degrees or for a zero-length vector. When the satellite lies straight along
// the world z axis from the camera (no x or y offset) the bar stands straight above the centre.
bool MarkerAngle(const btVector3& toSatellite, const btVector3& view, float& degrees);

// The HUD: its own font and sprite registry and the craft it reports on. Main thread only; Init and
// Draw need the GL context current.
class Hud {
public:
    Hud();

    // Loads "fonts/VeraMono.ttf" at size 12 and the sprites "crosshair.tga" and "marker.tga" from
    // "textures/". A font that fails is logged and the HUD goes on; a missing sprite draws untextured.
    void Init();

    // Draws the overlay for this frame from App.camera, `player` and the satellite; nothing at all
    // without a craft or in free-camera mode. Expects the identity modelview and the camera's
    // projection; returns with the projection matrix selected, the blend function additive and the
    // font in the last line's colour, the matrices, enables and colour as it found them. The next
    // game frame sets its own blend function and binds its own textures.
    void Draw();

    // This frame's readings: App.camera's axes and place, `player`'s speed and hit points, and the
    // satellite's place when it has a body. `player` must be set. Touches no GL state.
    HudReadings Read() const;

    // The overlay itself for the given readings, with the same state rules as Draw.
    void DrawReadings(const HudReadings& readings);

    CFont font;              // text of the read-outs; released with the HUD
    SpriteCover crosshairCover;   // where the crosshair's texels show, read by Init
    Actor* player;           // the craft; set by InitializeApp right after Init; not owned
    TextureMgr sprites;      // "crosshair.tga" and "marker.tga", apart from the App's textures

    // True in the game: the crosshair is drawn only inside its cover's rectangles (the same pixels).
    // Tests and the frame benchmark turn it off to draw the whole square, as earlier builds did.
    bool clipCrosshair = true;

private:
    // The crosshair square in the screen projection, with the sprite state DrawReadings set.
    void DrawCrosshair();
};
