// GameObj: defaults, hit points, the lazy body build, world axes and drawing of the base object, and
// LoadBodyMatrix. The mesh operations live in render/Mesh.cpp and the body recipe in game/BodyRecipe.cpp.
#include "game/GameObj.h"

#include <iterator>

#include <GL/gl.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <lib3ds/file.h>
#include <lib3ds/node.h>

void LoadBodyMatrix(const btRigidBody& body)
{
    // btScalar is double or float by the same macro, so the GL call below has to match it.
    btScalar matrix[16];
    body.getWorldTransform().getOpenGLMatrix(matrix);
#ifdef BT_USE_DOUBLE_PRECISION
    glLoadMatrixd(matrix);
#else
    glLoadMatrixf(matrix);
#endif
}

void Lib3dsFileDeleter::operator()(Lib3dsFile* file) const
{
    lib3ds_file_free(file);
}

GameObj::GameObj()
    : visible(true), parent(nullptr), hitPoints(100), ownerParticle(nullptr), mainBody(nullptr),
      gazeAxis(0, 0, 1), sideAxis(1, 0, 0), upAxis(0, 1, 0), startPosition(0, 0, 0), userTag(0),
      drawOffset(0, 0, 0), mass(1.0f), loaded(false), animFrame(0), kinematic(false), texture(),
      category(0), bodiesBuilt(false)
{
}

GameObj::~GameObj()
{
    // Runs while `bodies` is still intact; the mesh goes afterwards, when the members are
    // destroyed.
    ReleaseBodies();
}

btRigidBody* GameObj::BodyForNode(int nodeId)
{
    // A lookup with operator[] would insert a null entry for an unknown id and raise BodyCount().
    // Nothing is built here, so the result is null until Body() has run.
    const auto found = bodies.find(nodeId);
    return found == bodies.end() ? nullptr : found->second;
}

btRigidBody* GameObj::Body()
{
    if (mainBody)
        return mainBody;
    // One walk only: a mesh without the main node must not build a second set of bodies on every
    // call (the world adds and removes them through this call).
    if (bodiesBuilt || !meshFile)
        return mainBody;
    // Set only once a mesh is there, so a call before LoadMesh doesn't use up the single walk.
    bodiesBuilt = true;
    for (Lib3dsNode* node = meshFile->nodes; node; node = node->next)
        BuildBodies(node);
    return mainBody;
}

int GameObj::BodyCount()
{
    return static_cast<int>(bodies.size());
}

btRigidBody* GameObj::BodyAt(int index)
{
    if (index < 0 || index >= static_cast<int>(bodies.size()))
        return nullptr;
    // Map iterators step one by one, so the cost grows with `index`; the range check above keeps
    // the step from passing the end.
    return std::next(bodies.begin(), index)->second;
}

void GameObj::DrawAxes(btRigidBody* body)
{
    if (!body)
        body = mainBody;
    if (!body)
        return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LoadBodyMatrix(*body);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(5.0f);
    glBegin(GL_LINES);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 10.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 10.0f, 0.0f);
    glColor3f(1.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(10.0f, 0.0f, 0.0f);
    glEnd();
    // Width, texturing and lighting are set to fixed values from here on, not to what the caller
    // had.
    glLineWidth(1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glFlush();
    glPopMatrix();
}

int GameObj::Hit()
{
    if (hitPoints > 0)
        --hitPoints;
    if (hitPoints == 0)
        Die();
    // Read after Die, so a Die that sets -1 makes this call return -1.
    return hitPoints;
}

void GameObj::Notify(int /*value*/)
{
}

void GameObj::SetUserTag(int tag)
{
    userTag = tag;
}

int GameObj::UserTag()
{
    return userTag;
}

void GameObj::Die()
{
}

void GameObj::Draw()
{
    if (!visible || !meshFile)
        return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(drawOffset.x(), drawOffset.y(), drawOffset.z());

    // With 30 frames, frame 30 is still evaluated and 31 restarts at 0.
    if (animFrame > static_cast<int32_t>(meshFile->frames))
        animFrame = 0;
    // Works out the node transforms for this frame, so it has to come before the nodes are drawn.
    lib3ds_file_eval(meshFile.get(), static_cast<Lib3dsFloat>(animFrame));
    for (Lib3dsNode* node = meshFile->nodes; node; node = node->next)
        DrawNode(node, false);

    glPopAttrib();
    // The attribute push leaves out the matrix mode, so it is set again to make the pop hit the
    // model-view stack.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GameObj::Update()
{
}

btVector3 GameObj::Position() const
{
    // Uses `mainBody` directly and doesn't trigger the lazy build; Body() must have returned
    // non-null before.
    return mainBody->getWorldTransform().getOrigin();
}

btVector3 GameObj::WorldGaze() const
{
    // Only the rotation is applied, so the result is a direction, unaffected by where the body is.
    return mainBody->getWorldTransform().getBasis() * gazeAxis;
}

btVector3 GameObj::WorldSide() const
{
    return mainBody->getWorldTransform().getBasis() * sideAxis;
}

btVector3 GameObj::WorldUp() const
{
    return mainBody->getWorldTransform().getBasis() * upAxis;
}

btMatrix3x3 GameObj::WorldToLocalBasis() const
{
    // The transpose of a rotation is its inverse: this times WorldGaze() gives `gazeAxis` back.
    return mainBody->getWorldTransform().getBasis().transpose();
}
