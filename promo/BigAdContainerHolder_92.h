// The promotion panel, child "container" of the promotion holder "mobileBigAd". It fetches the
// promotion catalogue once per run, loads the images of the panel and of the small adverts,
// then waits parked off to the left with only its open button in view; the button slides it in
// over the screen (freezing the ride through Main::bigAdContainerOn), the close button slides it
// out and moves on to the next image. A tap on the image opens its link.
//
// Art children: bg (backdrop), openBtn, closeBtn (a clip, shown on its frame 1), container
// holding the empty image holder ad. The art lays the panel out for the 700-unit stage, with a
// backdrop that, moved right by the screen's overhang, covers any screen from 5:4 to 21:9 when
// the panel stands at x 0, and the open button just beyond the backdrop's right edge; parked,
// the panel stands so that the button's registration point lies on the screen's left edge and
// nothing else of it is in view. The holder places the panel out of sight until set-up.
//
// Failures are silent: a failed or unreadable catalogue leaves the panel as the art placed it; an
// image that fails to load keeps its list (panel or small adverts) from ever completing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/http.h"
#include "platform/image_loader.h"
#include "platform/tween.h"
#include "promo/PromoCatalogue.h"

class BigAdContainerHolder_92 : public plat::MovieClip {
public:
    BigAdContainerHolder_92();
    ~BigAdContainerHolder_92() override;

    // The catalogue's path on its host; the query is four random digits alone.
    static constexpr const char* kCataloguePath = "/reclm/mobilegames.xml";
    static std::string catalogueAddress(const std::string& host, int32_t query);

    // What an image without bitmap data shows (the panel's and the small adverts'): nothing, over
    // the whole image's area, so that a tap there still opens its link.
    static std::shared_ptr<plat::BitmapData> blankImage();

    struct Request {
        std::string url;
        plat::HttpLimits limits;
    };

    std::string XML_URL;
    Request myXMLURL;
    std::optional<plat::HttpRequestId> _loader;  // the catalogue download in flight
    std::vector<PromoImage> _images;
    int32_t _total = 0;
    std::vector<std::shared_ptr<plat::BitmapData>> _loaders;  // null: not loaded, or not a bitmap
    int32_t _counter = 0;
    int32_t _next = 0;
    std::string _text;
    bool mMiniAdsActive = false;
    int32_t _delayMiniAds = 0;
    std::vector<PromoImage> _imagesMiniAd;
    int32_t _totalMiniAd = 0;
    std::vector<std::shared_ptr<plat::BitmapData>> _loadersMiniAd;
    int32_t _counterMiniAd = 0;
    bool mMiniAdsReady = false;
    std::shared_ptr<plat::Tween> mTween;

    void frame1();  // script of timeline frame 1
    void initAD();
    void errorHandler(const plat::HttpReply& reply);
    void Complete(const plat::HttpReply& reply);
    void LoadImages();
    void LoadMiniAdsImages();
    using ImageHandler = std::function<void(std::shared_ptr<plat::BitmapData>)>;
    ImageHandler ImageLoaded(int32_t i);
    ImageHandler ImageMiniAdLoaded(int32_t i);
    void errorHandlerImages(const std::string& error);
    void SetupImage();
    void SetImage(int32_t i);
    void ChangeImage();
    void initContainer();
    void MouseClickHandler(plat::MouseEvent& e);
    void Open(plat::MouseEvent& e);
    void Close(plat::MouseEvent& e);
    // A whole number from min to max, both included, every value equally likely.
    double randomNumber(double min = 1, double max = 21);

    // Where the panel stands parked: the open button's registration point on the screen's left
    // edge, the backdrop beyond it.
    double parkedX() const;

private:
    std::shared_ptr<plat::MovieClip> adHolder() const;
    std::weak_ptr<BigAdContainerHolder_92> weakSelf();
    void startLoads(const std::vector<PromoImage>& images, std::vector<plat::ImageLoadId>& ids, uint64_t generation,
                    bool miniAd);
    // Loads of a replaced list are abandoned: cancelled, and their handlers see a newer generation.
    std::vector<plat::ImageLoadId> imageLoads_, miniAdLoads_;
    uint64_t imageGeneration_ = 0, miniAdGeneration_ = 0;
};
