// GameObj: the base of every simulated, drawable object (craft, satellite, turrets, shots, the Earth).
// Used by the object manager, the physics (bodies and contacts), the camera and the HUD.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>
#include <lib3ds/types.h>

#include "debug/ChunkPrinter.h"
#include "physics/BodyOwner.h"
#include "render/Texture.h"

class btRigidBody;
struct Particle;

// Replaces the current GL matrix with `body`'s world transform, in the precision Bullet was built
// with. GL context current.
void LoadBodyMatrix(const btRigidBody& body);

// Releases a loaded 3DS file with lib3ds_file_free.
struct Lib3dsFileDeleter {
    void operator()(Lib3dsFile* file) const;
};

// An object of the game: a 3DS mesh, the rigid bodies built from its nodes (the main body gives its
// place and rotation), three local axes, hit points and a collision category. Main thread only.
// Fields are public: subclasses and the object manager configure them before the bodies are built.
// The world takes its bodies through BodyOwner.
class GameObj : public BodyOwner {
public:
    GameObj();
    // Releases the mesh and every body. The bodies must have left the physics world already
    // (PhysicsMgr::RemoveObject), or the world keeps dangling pointers.
    virtual ~GameObj();
    GameObj(const GameObj&) = delete;
    GameObj& operator=(const GameObj&) = delete;

    // The body built from key-frame node `nodeId`, or null when there is none. Not owned by the caller.
    virtual btRigidBody* BodyForNode(int nodeId);
    // The main body; the first call builds every body from the mesh (BuildBodies on each top-level
    // node), later calls return what was built. Null when no node that gets a body is named
    // `mainBodyName`.
    btRigidBody* Body() override;
    // Number of bodies built (entries in `bodies`).
    int BodyCount() override;
    // The `index`-th body built, in node-id order, for 0 <= index < BodyCount(); null otherwise.
    // Node ids may leave gaps, so this, not BodyForNode, walks every body. Not owned by the caller.
    btRigidBody* BodyAt(int index) override;
    // Debug lines along a body's local axes (blue z, green y, magenta x, 10 units). Null means the
    // main body; nothing is drawn when there is neither. GL context current.
    virtual void DrawAxes(btRigidBody* body);
    // One hit point of damage: above 0 the count drops by one, and at exactly 0 `Die` runs (again on
    // every further hit at 0). A dead object at -1 is left alone. Returns the remaining count.
    virtual int Hit();
    virtual void Notify(int value);             // does nothing here
    virtual void SetUserTag(int tag);           // stores `userTag`
    virtual int UserTag();                      // returns `userTag`
    virtual void Die();                         // does nothing here; actors and turrets explode
    // Draws the mesh at `drawOffset` in the current model-view frame (the main body's transform,
    // loaded by the caller). Nothing when invisible or without a mesh. GL context current.
    virtual void Draw();
    virtual void Update();                      // once per frame for actors and turrets; nothing here
    // Builds the bodies of `node` and its descendants, one BuildNodeBody for each node that gets a
    // body by the body recipe's rule (ForEachBodyNode, children first), the ids already in `bodies`
    // counting as taken. Defined with the body recipe (game/BodyRecipe.cpp).
    virtual void BuildBodies(Lib3dsNode* node);
    // The body of one node the rule picked, with its `mesh` (both part of `meshFile`), into `bodies`
    // (BuildMeshBody): at `startPosition` for the node named `mainBodyName`, which gives `mainBody`,
    // else at the origin, neither rotated. The turret's own mounting replaces it. Defined with the
    // body recipe.
    virtual void BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh);

    // Loads the 3DS file at `path` into `meshFile` after checking its chunks, and registers the
    // textures its materials name in App.textures. False (after one log line naming the file) when
    // a mesh is already loaded, or the file cannot be read or is malformed; the object then keeps
    // what it had. The object owns the file until it is destroyed. GL context current (the
    // material maps become textures).
    bool LoadMesh(const char* path);
    // Draws key-frame `node` (descendants first unless `withoutChildren`), compiling its display
    // list on its first draw. The node must belong to `meshFile`. GL context current.
    void DrawNode(Lib3dsNode* node, bool withoutChildren);

    void SetVisible(bool show) { visible = show; }
    bool IsLoaded() const { return loaded; }
    int HitPoints() const { return hitPoints; }

    // These need a main body (call them only on objects whose bodies exist).
    btVector3 Position() const;                 // origin of the main body's world transform
    btVector3 WorldGaze() const;                // gazeAxis turned by the main body's rotation
    btVector3 WorldSide() const;
    btVector3 WorldUp() const;
    btMatrix3x3 WorldToLocalBasis() const;      // transpose of the main body's rotation

    void SetStartPosition(const btVector3& position) { startPosition = position; }
    void SetDrawOffset(const btVector3& offset) { drawOffset = offset; }

    bool visible;                       // drawn; an emitter owned by an invisible object emits nothing
    std::vector<GameObj*> children;     // attached objects (the satellite's turrets); not owned
    GameObj* parent;                    // the object this one is attached to; not owned
    int32_t hitPoints;                  // 100 at start; -1 marks a dead actor or turret
    Particle* ownerParticle;            // a projectile's particle; null otherwise; not owned
    std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> meshFile;   // the loaded 3DS file; owned
    btRigidBody* mainBody;              // the body of the node named mainBodyName; one of `bodies`
    std::map<int32_t, btRigidBody*> bodies;   // node id -> body; owned, released by ReleaseBodies
    btVector3 gazeAxis;                 // forward in the object's own frame
    btVector3 sideAxis;                 // right in the object's own frame
    btVector3 upAxis;                   // up in the object's own frame
    btVector3 startPosition;            // world position the main body starts at
    int32_t userTag;
    btVector3 drawOffset;               // translation applied before the mesh is drawn, world units
    float mass;                         // mass of every body built for the object
    bool loaded;                        // the mesh was loaded (set by the subclass that loads it)
    int32_t animFrame;                  // key frame the node hierarchy is evaluated at when drawn
    bool kinematic;                     // bodies are built kinematic
    std::string mainBodyName;           // mesh node that becomes the main body
    Texture texture;                    // an actor's own texture; the base never reads it
    int32_t category;                   // collision category: 1 craft, 2 enemy, 4 projectile
    ChunkMeshCollector chunkCollector;  // a debugging aid built and destroyed with the object; never driven

protected:
    // Releases every body in `bodies` (and `mainBody`) with what was made for it. Defined with the
    // body recipe. Called by the destructor; the bodies must be out of the world.
    void ReleaseBodies();

private:
    bool bodiesBuilt;                   // Body() has walked the mesh once
};
