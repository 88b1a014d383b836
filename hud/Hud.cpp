// The HUD (see hud/Hud.h): read-out lines, the marker's angle and the overlay's drawing.
#include "hud/Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>
#include <btBulletDynamicsCommon.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/Actor.h"

namespace {

const double kRadiansToDegrees = 57.29579143313326;
const float kMarkerThreshold = 35.0f;   // degrees off the view direction before the marker shows
const int kShieldWarning = 25;          // hit points below this print red

// acos of a cosine that rounding may have pushed just past +-1: a satellite dead behind the camera
// must give 180 degrees, not an undefined angle that would hide the marker.
double AcosDegrees(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * kRadiansToDegrees;
}

void TexturedQuad(float left, float bottom, float right, float top)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, bottom);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, top);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, top);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, bottom);
    glEnd();
}

} // namespace

std::array<HudLine, 8> HudLines(const HudReadings& r)
{
    std::array<HudLine, 8> lines;
    auto set = [&lines](int i, float x, float y) -> HudLine& {
        lines[i].x = x;
        lines[i].y = y;
        return lines[i];
    };
    std::snprintf(set(0, 5, 728).text, sizeof lines[0].text, "VIEW DIR");
    std::snprintf(set(1, 5, 708).text, sizeof lines[1].text, "  { %+.3f, %+.3f, %+.3f }", r.viewDir.x(),
                  r.viewDir.y(), r.viewDir.z());
    std::snprintf(set(2, 5, 668).text, sizeof lines[2].text, "HORZ DIR");
    std::snprintf(set(3, 5, 648).text, sizeof lines[3].text, "  { %+.3f, %+.3f, %+.3f }", r.side.x(), r.side.y(),
                  r.side.z());
    std::snprintf(set(4, 824, 728).text, sizeof lines[4].text, "VELOCITY:");
    // World units per second, shown under the cockpit's unit without conversion.
    std::snprintf(set(5, 824, 708).text, sizeof lines[5].text, "  %.3f km/h", r.speed);
    std::snprintf(set(6, 824, 678).text, sizeof lines[6].text, "SHIELD:");
    std::snprintf(set(7, 824, 658).text, sizeof lines[7].text, "  %d", r.shield);
    lines[7].warning = r.shield < kShieldWarning;
    return lines;
}

bool MarkerAngle(const btVector3& d, const btVector3& v, float& degrees)
{
    const double dx = d.x(), dy = d.y(), dz = d.z();
    const double vx = v.x(), vy = v.y(), vz = v.z();
    const double dLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double vLength = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (!(dLength > 0.0) || !(vLength > 0.0) || !std::isfinite(dLength * vLength))
        return false;
    const double offView = AcosDegrees((dx * vx + dy * vy + dz * vz) / (dLength * vLength));
    if (!(offView > kMarkerThreshold))
        return false;

    // The same angle with the z components dropped from the satellite's offset. Straight along z
    // there is no such angle; the satellite is still well off the view, so the bar rests upright.
    // The bar turns the other way once that angle passes 90 degrees; the test is on the cosine,
    // since the degree factor's rounding puts a right angle at 90.00002 and would flip a bar that
    // belongs at the left over to the right.
    const double flatLength = std::sqrt(dx * dx + dy * dy);
    double phi = 0.0;
    if (flatLength > 0.0) {
        const double flatCosine = (dx * vx + dy * vy) / (flatLength * vLength);
        phi = AcosDegrees(flatCosine);
        if (flatCosine < 0.0)
            phi = -phi;
    }
    degrees = static_cast<float>(phi);
    return true;
}

Hud::Hud() : player(nullptr) {}

void Hud::Init()
{
    if (!font.Init("fonts/VeraMono.ttf", 12))
        Log("InitializeApp: failed to init hud font class\n");
    sprites.Load("crosshair.tga");
    sprites.Load("marker.tga");
    crosshairCover.Take(sprites.Get("crosshair.tga"));
}

void Hud::Draw()
{
    // In free-camera mode the player looks at the scene from outside: no cockpit.
    if (!player || !App.camera.GetTarget())
        return;
    DrawReadings(Read());
}

HudReadings Hud::Read() const
{
    HudReadings r;
    r.viewDir = App.camera.GetViewDir();
    r.side = App.camera.GetSide();
    r.cameraPosition = App.camera.GetPosition();
    if (const btRigidBody* body = player->Body())
        r.speed = body->getLinearVelocity().length();
    r.shield = player->HitPoints();
    // The satellite's wreck keeps its last place once it has died, so the marker still leads there.
    Actor* satellite = App.gameObjMgr.Satellite();
    if (satellite && satellite->Body()) {
        r.hasSatellite = true;
        r.satellitePosition = satellite->Position();
    }
    return r;
}

void Hud::DrawCrosshair()
{
    // A 512 x 512 square centred on the 1024 x 768 layout, in the screen projection's pixels.
    const float left = 256.0f, bottom = 128.0f, right = 768.0f, top = 640.0f;
    glBindTexture(GL_TEXTURE_2D, sprites.Get("crosshair.tga"));
    if (!clipCrosshair || !crosshairCover.Partial()) {
        TexturedQuad(left, bottom, right, top);
        return;
    }
    // The same square once per rectangle of the cover, each pixel in one of them: outside them its
    // texels are clear and would leave the pixels as they are.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    PixelBox quad;
    quad.x = viewport[0] + static_cast<int>(left);
    quad.y = viewport[1] + static_cast<int>(bottom);
    quad.width = static_cast<int>(right - left);
    quad.height = static_cast<int>(top - bottom);
    // The box is put back by hand: a push of GL_SCISSOR_BIT here makes Mesa lose the colour that
    // the enclosing pop of GL_CURRENT_BIT restores. The enable goes with the caller's GL_ENABLE_BIT.
    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const GLboolean scissoring = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    for (const PixelBox& box : crosshairCover.Rectangles(quad)) {
        glScissor(box.x, box.y, box.width, box.height);
        TexturedQuad(left, bottom, right, top);
    }
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissoring)
        glDisable(GL_SCISSOR_TEST);
}

void Hud::DrawReadings(const HudReadings& r)
{
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);

    font.SetColor(0.0f, 1.0f, 0.0f);
    for (const HudLine& line : HudLines(r)) {
        if (line.warning)
            font.SetColor(1.0f, 0.0f, 0.0f);
        PrintText(font, line.x, line.y, "%s", line.text);
    }

    BeginScreenProjection();
    glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);   // additive: the sprites light up what is behind them

    DrawCrosshair();

    float phi = 0.0f;
    if (r.hasSatellite && MarkerAngle(r.satellitePosition - r.cameraPosition, r.viewDir, phi)) {
        // A 100 x 10 bar 235 pixels from the centre, turned by phi (counter-clockwise from straight up).
        glPushMatrix();
        glTranslatef(512.0f, 384.0f, 0.0f);
        glBindTexture(GL_TEXTURE_2D, sprites.Get("marker.tga"));
        glPushMatrix();
        glRotatef(phi, 0.0f, 0.0f, 1.0f);
        glPushMatrix();
        glTranslatef(0.0f, 235.0f, 0.0f);
        TexturedQuad(-50.0f, -5.0f, 50.0f, 5.0f);
        glPopMatrix();
        glPopMatrix();
        glPopMatrix();
    }

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();   // the push of BeginScreenProjection
    glPopAttrib();
}
