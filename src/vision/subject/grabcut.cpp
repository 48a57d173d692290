// The subject-mask module: the program's only gateway to OpenCV. GrabCut runs
// at a working size, seeded with the image border as background and the centre
// as probable subject; its mask is scaled back to the image.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "vision/subject_module.hpp"

namespace {

// The longer side of the working image: GrabCut's cost grows with the pixel
// count, and this keeps a mask of any image within a few hundred milliseconds.
constexpr int WORK_SIDE = 192;
// Rounds of colour-model fitting and graph cutting.
constexpr int ROUNDS = 3;
// The border band seeded as sure background, as a fraction of the shorter side,
// and at least this many working pixels.
constexpr double BORDER_SHARE = 0.03;
constexpr int MIN_BORDER = 2;
// The centre seeded as probable subject: this fraction of each side, centred.
constexpr double CENTRE_SHARE = 0.5;

cv::Mat seeds(cv::Size size) {
  cv::Mat mask(size, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
  const int band = std::max(MIN_BORDER, static_cast<int>(std::min(size.width, size.height) * BORDER_SHARE));
  const int cw = static_cast<int>(size.width * CENTRE_SHARE), ch = static_cast<int>(size.height * CENTRE_SHARE);
  mask(cv::Rect((size.width - cw) / 2, (size.height - ch) / 2, cw, ch)).setTo(cv::GC_PR_FGD);
  mask.rowRange(0, std::min(band, size.height)).setTo(cv::GC_BGD);
  mask.rowRange(std::max(0, size.height - band), size.height).setTo(cv::GC_BGD);
  mask.colRange(0, std::min(band, size.width)).setTo(cv::GC_BGD);
  mask.colRange(std::max(0, size.width - band), size.width).setTo(cv::GC_BGD);
  return mask;
}

void say(char* message, std::size_t size, const char* text) {
  if (size > 0) std::snprintf(message, size, "%s", text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int velmora_subject_mask(const unsigned char* rgb, int width,
                                                                            int height, unsigned char* mask,
                                                                            char* message, std::size_t message_size) {
  try {
    const cv::Mat image(height, width, CV_8UC3, const_cast<unsigned char*>(rgb));
    const double k = std::min(1.0, double(WORK_SIDE) / std::max(width, height));
    const cv::Size work(std::max(1, static_cast<int>(width * k + 0.5)), std::max(1, static_cast<int>(height * k + 0.5)));
    cv::Mat small;
    cv::resize(image, small, work, 0, 0, cv::INTER_AREA);
    cv::Mat labels = seeds(work);
    cv::Mat background, subject;
    // GrabCut needs both kinds of seed; an image too small for a centre has no subject.
    if (cv::countNonZero(labels == cv::GC_PR_FGD) > 0 && cv::countNonZero(labels == cv::GC_BGD) > 0)
      cv::grabCut(small, labels, cv::Rect(), background, subject, ROUNDS, cv::GC_INIT_WITH_MASK);
    else
      labels.setTo(cv::GC_BGD);
    const cv::Mat chosen = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
    cv::Mat out(height, width, CV_8UC1, mask);
    cv::resize(chosen, out, out.size(), 0, 0, cv::INTER_LINEAR);
    return 0;
  } catch (const std::exception& e) {
    say(message, message_size, e.what());
    return 1;
  }
}
