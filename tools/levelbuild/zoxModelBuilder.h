#pragma once
/*
  `levelbuild model`: models for the game's MX and COB readers.

  An OBJ model (faces in any corner form, coordinates made for those
  without, as zoxObjScan.h says) becomes an MX file: one group per object,
  one list per material of the object, one section per list; vertices are
  shared only by faces of one plane (the reader gives each vertex the normal
  of its last triangle); triangles are written with their corners reversed
  and the texture's v turned over, as the reader expects. Each face is cut
  by its outline (zoxFaceCut.h), a face that cannot be is a fan and a
  warning at its line. A face whose material names no picture (no usemtl,
  no such material, no map_Kd) takes the sidecar's texture= picture, else
  DEFAULT_PICTURE, said once per file. An object past what one group holds
  (65536 vertices, 32767 of a list or a section) goes on in further groups,
  said in a note; E-LIMIT-* stays for what no model file holds (a face of
  more than 32767 corners, more than 32767 pictures or groups).

  The model sidecar ("<name>.mdl") says what the OBJ cannot, one statement a
  line, "#" to the end of a line a comment; vectors in engine axes and OBJ
  units (256 world units), times in seconds, damage per second; every path
  is relative to the output folder, so one sidecar can make a whole set, of
  any number of mx and of cob models (each cob line starts a model of its
  own, its parts, zones and tracks following it):

    texture FILE KIND [key=value...]          a picture (`levelbuild texture`)
    mx FILE mesh=KIND|obj=F [texture=T] [glow=A]
                                              an MX from a procedural mesh or
                                              an OBJ beside the sidecar; glow
                                              makes it translucent at opacity
                                              A (1-254), which the game adds
                                              to what lies behind
    fire id=N pos=v dir=v up=v                a fire point of the last mx
    frames COUNT [scale=S]                    vertex-animation frames of the
                                              last mx (2 to 256): frame f
                                              moves each vertex from the
                                              model's centre to 1 + (S - 1) x
                                              f / (COUNT - 1) of its distance
                                              (S from 0.25 to 4, default 1);
                                              the first eight vertices of
                                              each group stay put, as the
                                              game's reader places a frame's
                                              records eight vertices on
    cob FILE                                  the componented model
    part NAME [mx=F] [parent=P]               a component showing model F
                                              (as the COB names it); the
                                              first is the root, later ones
                                              hang from the root unless a
                                              parent is given
    zone box|hull auto|centre=v half=v [damage=D]
    zone sphere r=R [damage=D]                a zone of the last part; auto
                                              is the part's model's box; box
                                              and hull zones carry six sides
    track translate START DUR x,y,z
    track rotate START DUR axis=v pivot=v deg=D [local]
    track state VALUE START DUR
    track sound NAME START                    a track of the last part

  A model's pictures are checked as the game will read them (PNG, JPEG, TGA
  or BMP) and copied from beside the OBJ to the textures folder the game
  looks in for the model (levels/<level>/textures/ for a model under
  levels/<level>/models/); a picture found nowhere is a warning that says
  where it must go, unless a texture line makes it there.

  Errors name the file, the line and the key; nothing is written while one
  stands, nor anything the game's MX and COB readers refuse (E-MODEL): each
  file is read back through them first. A part hangs at most
  zoxMorvaneCOBFile::MAX_DEPTH parts below the root, as the game reads it;
  a model has at most 32767 parts. OBJ files and their libraries come only
  from the sidecar's folder (zoxFolderFiles.h). Outputs are the same bytes
  on every run.

  Threads: one build at a time (the OBJ reader runs over a file system the
  build installs).
*/
#include "zoxCOBWriter.h"
#include "zoxLevelDiagnostics.h"
#include "zoxMXWriter.h"
#include "zoxObjScan.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace levelbuild {

struct modelBounds_s {
	// World units, engine axes.
	std::array<double, 3> min{1e30, 1e30, 1e30};
	std::array<double, 3> max{-1e30, -1e30, -1e30};
};

struct modelSidecarTexture_s {
	int line = 0;
	std::string file, kind;
	std::map<std::string, std::string> keys;
};

struct modelSidecarMx_s {
	int line = 0;
	std::string file;
	// One of the two.
	std::string mesh, obj;
	std::string texture;
	// Vertex opacity of a glowing model (every list translucent); 0: solid.
	uint8_t glow = 0;
	std::vector<mxFirePoint> firePoints;
	// Vertex-animation frames; 0: none.
	uint32_t frameCount = 0;
	double frameScale = 1.0;
};

struct modelSidecarZone_s {
	int line = 0;
	// The part's model's box instead of the zone's own centre and half size.
	bool automatic = false;
	cobZone zone;
};

struct modelSidecarPart_s {
	int line = 0;
	std::string name, mx, parent;
	std::vector<modelSidecarZone_s> zones;
	std::vector<cobTrack> tracks;
};

struct modelSidecarCob_s {
	std::string file;
	int line = 0;
	std::vector<modelSidecarPart_s> parts;
};

struct modelSidecar_s {
	std::vector<modelSidecarTexture_s> textures;
	std::vector<modelSidecarMx_s> models;
	std::vector<modelSidecarCob_s> cobs;
};

// A picture a model's materials name.
struct modelPicture_s {
	std::string name;
	std::string material;
	// The file beside the OBJ; empty when there is none.
	std::string source;
	// Its map_Kd line.
	std::string library;
	int line = 0;
	// The game's default picture, which the builder writes itself.
	bool made = false;
};

// What a model's faces without a material naming a picture are drawn with
// when no texture= is given: one plain light grey, written beside the model's
// other pictures.
inline constexpr const char* DEFAULT_PICTURE = "plain_grey.png";

// False (with diagnostics naming the line and key) when a line is damaged.
bool ParseModelSidecar(const std::string& text, const std::string& fileName, modelSidecar_s& out,
	diagnostics_s& diagnostics);

// The OBJ objName, read from folder (texts held in memory come first), as an
// MX model with its box; file names the OBJ in diagnostics. With pictures,
// the pictures its materials name (with a textureOverride, that picture
// alone, said at overrideWhere), each one beside the OBJ checked as the game
// reads it, and the default picture when a face has no material naming one.
bool ObjToMX(const std::string& folder, const std::string& objName, const std::map<std::string, std::string>& held,
	const std::string& textureOverride, mxModel& out, modelBounds_s& bounds, diagnostics_s& diagnostics,
	std::vector<modelPicture_s>* pictures = nullptr, const libraryLine_s& overrideWhere = libraryLine_s());

// Gives model count frames, frame f scaling every vertex the reader lets a
// frame move about the centre of bounds (world units, engine axes) by
// 1 + (scale - 1) x f / (count - 1).
void AddScaleFrames(mxModel& model, const modelBounds_s& bounds, uint32_t count, double scale);

// levelbuild model <src.obj> --out <file.mx>. The tool's exit status.
int BuildObjModel(const std::string& obj, const std::string& out, diagnostics_s& diagnostics);
// levelbuild model --model <src.mdl> --out <folder>. The tool's exit status.
int BuildModelSet(const std::string& sidecar, const std::string& out, diagnostics_s& diagnostics);

}
