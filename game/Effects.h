// The custom particle routines of the explosion preset; defined with the effect list and presets
// (GameObjMgr's effect members) in game/Effects.cpp, used as Emitter spawn and draw callbacks.
#pragma once

#include <cstddef>

class Emitter;
struct Particle;
struct ParticleSprite;

// Spawn routine: replaces the particle's direction with a random one that leans towards +z
// (the emitter's direction and spread do not matter). Draws two random numbers.
void ScatterDirection(Particle* p, Emitter* e);
// Draw routine: the particle's billboard with additive blending and no depth writes, in the colour
// StepAndDraw has just set. GL context current; matrices and attributes are restored.
void AdditiveBillboard(Particle* p, Emitter* e);
// Draw routine: a line of the particle's width and colour from its previous to its current position,
// blended additively. GL context current; matrices and attributes are restored.
void AdditiveStreak(Particle* p, Emitter* e);
// Batch routines: the same two draws for a frame's particles of one emitter at once, the state set
// once around them; the explosion's emitters use these, the routines above serve a draw particle by
// particle.
void AdditiveBillboards(const ParticleSprite* sprites, size_t count, Emitter* e);
void AdditiveStreaks(const ParticleSprite* sprites, size_t count, Emitter* e);
