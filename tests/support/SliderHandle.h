/*
 * Rebuilds the slider's style option by hand and asks the slider's style for the handle's
 * rectangle.
 */
#ifndef SLIDERHANDLE_H
#define SLIDERHANDLE_H

#include <QRect>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

// Where a slider's handle is, in the slider's coordinates: the style option
// made as the slider itself makes it for painting.
inline QRect sliderHandleRect(const QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // A horizontal slider flips when exactly one of inverted appearance and right-to-left layout
    // holds; a vertical one flips unless inverted, so a plain vertical slider gives true.
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    // Must follow upsideDown, which reads the direction initFrom took; left in place,
    // right-to-left would mirror the rectangle a second time.
    option.direction = Qt::LeftToRight;
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

#endif // SLIDERHANDLE_H
