/*
 * Fetches the XML catalogue, turns it into two image lists and starts the downloads of both, one
 * for the panel and one for the small adverts. Control runs from frame1 through initAD to
 * Complete; the image handlers then store each bitmap in its slot and count it. When the count
 * reaches the panel list's total, SetupImage shows a random image, parks the panel and wires its
 * buttons. The small list ends in mMiniAdsReady instead, which the adverts read along with its
 * vectors. Callbacks hold weak pointers, and successful image loads also check a generation
 * number, so late ones are dropped.
 */
#include "promo/BigAdContainerHolder_92.h"

#include <algorithm>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/art_library.h"
#include "platform/image_loader.h"
#include "platform/runtime.h"
#include "promo/_mobileSmallAd_25.h"

PLAT_REGISTER_ART_CLASS(BigAdContainerHolder_92);

namespace {

constexpr double kSlideSeconds = 0.3;
constexpr double kImageWidth = 450, kImageHeight = 350;

// The stage x of the screen's left edge as show-all lays the stage out: the stage's height fills
// a screen at least as wide as 4:3 (the edge lies up to a unit left of STAGEOFFSETTO0, which is
// cut toward zero), its width fills a narrower one (the edge is stage x 0, while STAGEOFFSETTO0
// is positive there).
double screenLeftEdge() {
    // If height times ratio gives 900 on a stage 700 wide, the edge is (700 - 900) / 2 = -100; if
    // it gives 650, the 25 is cut to 0.
    return std::min(0.0, (Main::STAGEWIDTH - Main::STAGEHEIGHT * Main::rescaleRatio) / 2);
}

// The bitmaps of the promotion images take 64 MiB at most, whatever the catalogue lists: 48 for
// the panel's list and 16 for the small adverts' (their frame is about a third of the panel's),
// each shared evenly among the list's images. No image is kept larger than it can be shown: its
// frame at the largest scale the stage takes on this run's screen (a small advert is placed at
// scale 1 or less).
constexpr std::size_t kPanelImageBudget = std::size_t(48) << 20, kMiniAdImageBudget = std::size_t(16) << 20;

// Six panel images share 48 MiB as 8 MiB each, and at a largest scale of 2 the frame they must fit
// is 900 by 700.
plat::ImageFit fitOf(bool miniAd, std::size_t count) {
    const double scale = plat::Runtime::get().largestStageScale();
    if (miniAd)
        return plat::ImageFit::share(_mobileSmallAd_25::kImageWidth * scale, _mobileSmallAd_25::kImageHeight * scale,
                                     kMiniAdImageBudget, count);
    return plat::ImageFit::share(kImageWidth * scale, kImageHeight * scale, kPanelImageBudget, count);
}

void cancelAll(std::vector<plat::ImageLoadId>& ids) {
    // Ids stay listed after their load has finished, so finished loads are passed here too.
    for (plat::ImageLoadId id : ids) plat::cancelImageLoad(id);
    ids.clear();
}

}  // namespace

// Set-up waits for frame 1 because weakSelf needs shared_from_this, which has no owner yet while
// the constructor runs.
BigAdContainerHolder_92::BigAdContainerHolder_92() { addFrameScript(1, [this] { frame1(); }); }

BigAdContainerHolder_92::~BigAdContainerHolder_92() {
    // _loader is set only while the catalogue is under way. The runtime can be gone before the
    // panel at shutdown, hence the test before it is used.
    if (_loader && plat::Runtime::exists()) plat::Runtime::get().http().cancel(*_loader);
    cancelAll(imageLoads_);
    cancelAll(miniAdLoads_);
}

std::shared_ptr<plat::BitmapData> BigAdContainerHolder_92::blankImage() {
    // One bitmap is built on first use and shared by all callers, so none may alter its pixels; a
    // single pixel is enough because the holders stretch it.
    static const auto blank = [] {
        auto d = std::make_shared<plat::BitmapData>();
        d->width = d->height = 1;
        d->pixels = {0};
        return d;
    }();
    return blank;
}

std::string BigAdContainerHolder_92::catalogueAddress(const std::string& host, int32_t query) {
    return host + kCataloguePath + "?" + std::to_string(query);
}

std::weak_ptr<BigAdContainerHolder_92> BigAdContainerHolder_92::weakSelf() {
    return std::static_pointer_cast<BigAdContainerHolder_92>(shared_from_this());
}

std::shared_ptr<plat::MovieClip> BigAdContainerHolder_92::adHolder() const {
    return requiredChild<plat::MovieClip>("container")->requiredChild<plat::MovieClip>("ad");
}

double BigAdContainerHolder_92::randomNumber(double min, double max) { return Main::randomNumber(min, max); }

void BigAdContainerHolder_92::frame1() {
    // The generation counters are left out of this reset: if they restarted, a handler from an
    // earlier list could match a later one.
    _counter = _next = _total = _counterMiniAd = _totalMiniAd = _delayMiniAds = 0;
    _images.clear();
    _imagesMiniAd.clear();
    _loaders.clear();
    _loadersMiniAd.clear();
    mMiniAdsActive = mMiniAdsReady = false;
    initAD();
}

// ---- the catalogue ----

void BigAdContainerHolder_92::initAD() {
    // The range keeps the query at four digits; a changing query also makes an HTTP cache treat
    // the address as a new one.
    XML_URL = catalogueAddress(Settings::current().promoCatalogueHost, static_cast<int32_t>(randomNumber(1000, 9999)));
    myXMLURL = Request{XML_URL, plat::HttpLimits{}};
    std::weak_ptr<BigAdContainerHolder_92> weak = weakSelf();
    _loader = plat::Runtime::get().http().get(myXMLURL.url, myXMLURL.limits, [weak](const plat::HttpReply& r) {
        auto self = weak.lock();
        if (!self) return;
        if (r.ok)
            self->Complete(r);
        else
            self->errorHandler(r);
    });
}

void BigAdContainerHolder_92::errorHandler(const plat::HttpReply&) { _loader.reset(); }

void BigAdContainerHolder_92::Complete(const plat::HttpReply& reply) {
    const std::optional<PromoCatalogue> c =
        readPromoCatalogue(reply.body, PromoFilter{Main::TYPE_DEVICE, Main::TYPE_CATEGORY, Main::TRACK_ID});
    _loader.reset();
    if (!c) return;  // not an XML document: dropped like a failed request
    if (c->panelListSet) {
        _images = c->images;
        // The total must be set before LoadImages, which sizes the slots by it. An empty list
        // starts no load, so SetupImage never runs and the panel stays where the art put it.
        _total = static_cast<int32_t>(_images.size());
        LoadImages();
    }
    if (c->miniAdsActive) {
        mMiniAdsActive = true;
        _delayMiniAds = c->delayMiniAds;
    }
    if (c->miniListSet) {
        _imagesMiniAd = c->imagesMiniAd;
        _totalMiniAd = static_cast<int32_t>(_imagesMiniAd.size());
        LoadMiniAdsImages();
    }
}

// ---- images ----

void BigAdContainerHolder_92::startLoads(const std::vector<PromoImage>& images, std::vector<plat::ImageLoadId>& ids,
                                         uint64_t generation, bool miniAd) {
    std::weak_ptr<BigAdContainerHolder_92> weak = weakSelf();
    const plat::ImageFit fit = fitOf(miniAd, images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        // An image without URL keeps its slot but is never counted: in a list of three, the count
        // then stops at 2 and the list stays incomplete.
        if (!images[i].URL) {
            errorHandlerImages("an image without URL");
            continue;
        }
        auto done = [weak, index, generation, miniAd](std::shared_ptr<plat::BitmapData> data) {
            auto self = weak.lock();
            // The lock keeps the panel alive during the call, which the inner handler relies on
            // because it captures a plain this.
            if (!self || generation != (miniAd ? self->miniAdGeneration_ : self->imageGeneration_)) return;
            (miniAd ? self->ImageMiniAdLoaded(index) : self->ImageLoaded(index))(std::move(data));
        };
        auto failed = [weak](const std::string& error) {
            if (auto self = weak.lock()) self->errorHandlerImages(error);
        };
        ids.push_back(plat::loadImage(*images[i].URL, fit, std::move(done), std::move(failed)));
    }
}

void BigAdContainerHolder_92::LoadImages() {
    // The old loads are dropped and the slots and count renewed before any new load starts, so a
    // handler always finds its slot and counts from zero.
    cancelAll(imageLoads_);
    ++imageGeneration_;
    _counter = 0;
    _loaders.assign(static_cast<size_t>(_total), nullptr);
    startLoads(_images, imageLoads_, imageGeneration_, false);
}

void BigAdContainerHolder_92::LoadMiniAdsImages() {
    cancelAll(miniAdLoads_);
    ++miniAdGeneration_;
    _counterMiniAd = 0;
    _loadersMiniAd.assign(static_cast<size_t>(_totalMiniAd), nullptr);
    startLoads(_imagesMiniAd, miniAdLoads_, miniAdGeneration_, true);
}

BigAdContainerHolder_92::ImageHandler BigAdContainerHolder_92::ImageLoaded(int32_t i) {
    // Loads may finish in any order: with three images arriving as 2, 0, 1, each fills its own
    // slot and the last one brings the count to 3. Null data counts as well and is shown as the
    // blank image.
    return [this, i](std::shared_ptr<plat::BitmapData> data) {
        if (i >= 0 && static_cast<size_t>(i) < _loaders.size()) _loaders[static_cast<size_t>(i)] = std::move(data);
        ++_counter;
        if (_counter == _total) SetupImage();
    };
}

BigAdContainerHolder_92::ImageHandler BigAdContainerHolder_92::ImageMiniAdLoaded(int32_t i) {
    return [this, i](std::shared_ptr<plat::BitmapData> data) {
        if (i >= 0 && static_cast<size_t>(i) < _loadersMiniAd.size())
            _loadersMiniAd[static_cast<size_t>(i)] = std::move(data);
        ++_counterMiniAd;
        if (_counterMiniAd == _totalMiniAd) mMiniAdsReady = true;
    };
}

void BigAdContainerHolder_92::errorHandlerImages(const std::string&) {}

// ---- the panel ----

void BigAdContainerHolder_92::SetupImage() {
    // A handler has run, so _total is at least 1; a total of 4 gives an index from 0 to 3.
    _next = static_cast<int32_t>(randomNumber(0, _total - 1));
    auto ad = adHolder();
    // The listener sits on the holder, not on the bitmap, so it survives each change of image.
    ad->addEventListener(plat::EventType::CLICK, this, &BigAdContainerHolder_92::MouseClickHandler);
    ad->buttonMode = true;
    SetImage(_next);
    initContainer();
}

void BigAdContainerHolder_92::SetImage(int32_t i) {
    if (i < 0 || i >= _total || static_cast<size_t>(i) >= _loaders.size()) return;
    auto ad = adHolder();
    auto image = std::make_shared<plat::Bitmap>();
    const auto& data = _loaders[static_cast<size_t>(i)];
    image->bitmapData = data ? data : BigAdContainerHolder_92::blankImage();
    // This only adds, so a caller must first remove the image shown before. The size is set anew
    // each time because images differ in their own size.
    ad->addChild(image);
    ad->setWidth(kImageWidth);
    ad->setHeight(kImageHeight);
    // A missing LINK becomes an empty text, which MouseClickHandler takes as nothing to open.
    _text = _images[static_cast<size_t>(i)].LINK.value_or("");
}

void BigAdContainerHolder_92::MouseClickHandler(plat::MouseEvent&) {
    if (!_text.empty()) plat::Runtime::get().openURL(_text);
}

void BigAdContainerHolder_92::ChangeImage() {
    auto ad = adHolder();
    // The holder starts empty and gets one image at a time, so child 0 is the current one. With
    // three images, _next goes from 2 to 3 and wraps to 0.
    if (ad->numChildren() > 0) ad->removeChildAt(0);
    ++_next;
    if (_next >= _total) _next = 0;
    SetImage(_next);
}

void BigAdContainerHolder_92::initContainer() {
    // On a wide screen the offset is negative, so -100 moves these children 100 to the right. This
    // must come before parkedX, which reads the button's shifted x, and must run once, since the
    // shift adds up.
    for (const char* name : {"bg", "openBtn", "closeBtn"}) requiredChild(name)->x -= Main::STAGEOFFSETTO0;
    x = parkedX();
    auto open = requiredChild<plat::MovieClip>("openBtn");
    auto close = requiredChild<plat::MovieClip>("closeBtn");
    open->visible = true;
    close->gotoAndStop(1);
    close->visible = false;
    open->buttonMode = close->buttonMode = true;
    open->addEventListener(plat::EventType::CLICK, this, &BigAdContainerHolder_92::Open);
    close->addEventListener(plat::EventType::CLICK, this, &BigAdContainerHolder_92::Close);
}

// With the edge at -100 and the button at x 600, the panel parks at -700, which puts the button at
// -700 + 600 = -100.
double BigAdContainerHolder_92::parkedX() const { return screenLeftEdge() - requiredChild("openBtn")->x; }

void BigAdContainerHolder_92::Open(plat::MouseEvent&) {
    Main::bigAdContainerOn = true;
    requiredChild("openBtn")->visible = false;
    requiredChild("closeBtn")->visible = true;
    // The slide starts from the current x, so opening during a closing slide carries on from where
    // the panel stands.
    mTween = plat::Tween::start(shared_from_this(), plat::Tween::Property::X, x, 0, kSlideSeconds);
}

void BigAdContainerHolder_92::Close(plat::MouseEvent&) {
    Main::bigAdContainerOn = false;
    requiredChild("openBtn")->visible = true;
    requiredChild("closeBtn")->visible = false;
    mTween = plat::Tween::start(shared_from_this(), plat::Tween::Property::X, x, parkedX(), kSlideSeconds);
    // The image advances on closing, so the next opening already shows the following one.
    ChangeImage();
}
