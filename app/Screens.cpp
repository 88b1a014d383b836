// The intro, victory and death pictures (see app/Screens.h).
#include "app/Screens.h"

#include <GL/gl.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/GameObjMgr.h"
#include "render/Font.h"

const char* const kDeathPicture = "death.tga";
const char* const kVictoryPicture = "victory.tga";
const char* const kIntroPicture = "intro1.tga";

const char* ChoosePicture(const Actor* craft, const Actor* satellite)
{
    if (craft && craft->dead)
        return kDeathPicture;
    if (satellite && satellite->dead)
        return kVictoryPicture;
    return kIntroPicture;
}

void DrawPictureScreen()
{
    DrawPicture(ChoosePicture(App.player, App.gameObjMgr.Satellite()));
}

void DrawPicture(const std::string& name)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Black from the next clear on: the first picture after play still clears with the game's grey.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    BeginScreenProjection();
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_LIST_BIT | GL_TEXTURE_BIT);
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);

    glBindTexture(GL_TEXTURE_2D, App.textures.Get(name));
    // Texture row 0 (the file's first row) at the bottom; 1024 x 768 whatever the window.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 768.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1024.0f, 768.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1024.0f, 0.0f);
    glEnd();

    glDepthMask(GL_TRUE);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();   // the push of BeginScreenProjection
}
