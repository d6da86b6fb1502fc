/*
 * Passes the address of each of the layer's ten global class records to zoxUI::RegisterAGWidget,
 * in the order listed; a new widget class joins by adding its address to that list.
 */
#include "ui/zoxUIRegister.h"

#include "ui/zoxUI.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUICollapseBox.h"
#include "ui/zoxUIColorPicker.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUISlider.h"
#include "ui/zoxUIViewport.h"

void zoxUI::Register() {
	for (ag_widget_class* record : {&agZoxViewportClass, &agZoxLabelClass, &agZoxCheckboxClass, &agZoxCycleBoxClass,
			 &agZoxButtonClass, &agZoxColorPickerClass, &agZoxImageClass, &agZoxScrollBoxClass, &agZoxCollapseBoxClass,
			 &agZoxSliderBarClass}) {
		zoxUI::RegisterAGWidget(record);
	}
}
