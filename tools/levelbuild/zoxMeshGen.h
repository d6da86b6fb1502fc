#pragma once
/*
  `levelbuild mesh`: the sample models' shapes, made by code and written as
  an OBJ model with its material library, which the model mode then reads
  like any authored model. Engine axes (x right, y forward, z up), OBJ
  units (256 world units each); every face is convex and wound counter-
  clockwise seen from outside, with one normal per face and texture
  coordinates projected along the face's main axis (a texture tile per 128
  world units).

    bike    a wedge hull with its nose along +y, two side pods, a seat and
            two tail fins, 140 x 100 x 50 world units; materials "bike"
            (hull, pods) and "bike_trim" (seat, fins)
    pickup  an octahedron of radius 32 around a box of 24; material "pickup"
    drone   an octahedron of radius 60 with four fins in its middle plane,
            180 across; material "drone"
    door    a 512 x 32 x 512 slab about the origin; material "door"
    tower   the pop-up boss: a foot 320 across, a column, a head 280 wide
            with a cannon along +y and a crown, 520 tall about its middle;
            material "tower"
    ram     the lunging boss: a wedge 320 wide and 520 long with its nose
            along +y, a hump on its back and two tusks ahead; material "ram"
    menuroom  the title screen's room seen from inside, 1800 x 1600 x 800
    menutv    a screen 440 wide behind the title's disc stack
    menutop, menubot  the disc stack's lid and base, discs of radius 82
    menudisc  one menu disc, radius 70 and 10 thick, 24-sided
    menuvdu   a display screen 320 x 230 on a stand, 450 tall
    holopad   the menus' model pedestal: a foot 160 across, a deck and an
              emitter lip, 38 tall on z 0
    hglaire   the glow turning on it: three blades 4 thick at z 31-35
              from radius 28 to 62
    arrow   a flat arrow for the automap, its head along +y: a triangle
            80 wide and 60 long on a 24-wide shaft of 60, 12 thick;
            material "arrow"

  Every material's picture is the texture given (by default the kind's
  name with ".png").

  Threads: any; pure.
*/
#include <string>
#include <vector>

namespace levelbuild {

const std::vector<std::string>& MeshKinds();

// The OBJ text (one object named after the kind, its library named
// mtlName) and the library's text; false for an unknown kind.
bool GenerateMesh(const std::string& kind, const std::string& texture, const std::string& mtlName, std::string& obj,
	std::string& mtl);

}
