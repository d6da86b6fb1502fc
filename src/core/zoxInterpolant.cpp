/*
 * Holds list registration and the blends that rely on the math types' own interpolation.
 */
#include "core/zoxInterpolant.h"

#include "core/zoxInterpolantManagerLocal.h"

void zoxInterpolantBase::AppendTo(zoxInterpolantManagerLocal* manager) {
	// Null selects the program's service.
	zoxInterpolantManagerLocal& service = manager ? *manager : zoxInterpolantManagerLocal::Program();
	service.AddInterpolant(*this);
}

void zoxInterpolant<zoxQuat>::Interpolate(float fraction) {
	m_displayValue = m_previousValue.Slerp(*m_pRefValue, fraction);
}

void zoxInterpolant<zoxAngle>::Interpolate(float fraction) {
	// The constructor normalises the blend.
	m_displayValue = zoxAngle(m_previousValue.Interpolate(*m_pRefValue, fraction));
}

void zoxInterpolant<zoxMatrix>::Interpolate(float fraction) {
	// The matrix blends in place, so it must first hold the previous value.
	m_displayValue = m_previousValue;
	m_displayValue.Interpolate(*m_pRefValue, fraction);
}
