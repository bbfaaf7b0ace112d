// X(type, global, property, default)
#pragma once

// clang-format off
#define QIM_DEBUG_PROPERTIES(X) \
    X(int32_t, callbackMetaGeneratorDumpProp, "vendor.debug.qim.callbackMetaGenerator.dump", 0) \
    X(int32_t, livephotoMetaGeneratorDumpProp, "vendor.debug.qim.callbackMetaGenerator.dump", 3) \
    X(bool, isAllPartialResultEnabled, "vendor.debug.qim.allPartialResultEnable", true) \
    X(int32_t, atraceDetailEnableProp, "vendor.debug.qim.atrace.detail.enable", 0) \
    X(int32_t, usePhysicalMetaProp, "vendor.debug.qim.usePhyMeta", 1) \
    X(int32_t, debugBuilderMapInfoProp, "vendor.debug.qim.debugBuilderMapInfo", 0) \
    X(int32_t, forceTestModeProp, "vendor.debug.qim.forceTest", 0) \
    X(int32_t, forceSeamLessProp, "vendor.debug.qim.forceSeamLess", 0) \
    X(int32_t, isNeedLockProp, "vendor.debug.qim.isNeedLock", 0) \
    X(int32_t, vssDumpProp, "vendor.debug.qim.vssdump", 1) \
    X(int32_t, vssHwCopyProp, "vendor.debug.qim.vssHwCopy", 1) \
    X(int32_t, imageEchoEarlyEnabledProp, "vendor.debug.qim.imageEcho.early", 1) \
    X(int32_t, inRtForceEnableProp, "vendor.debug.qim.inRt.enable", -1) \
    X(int32_t, extRtForceDisplayProp, "vendor.debug.qim.extRt.display.enable", -1) \
    X(int32_t, extRtForceAppFeatureProp, "vendor.debug.qim.extRt.appFeature.enable", -1) \
    X(int32_t, extRtForceSkipByAlgoProp, "vendor.debug.qim.extRt.skipAlgo.enable", -1) \
    X(int32_t, enableAppCropProp, "vendor.debug.satPro.appCrop", 1) \
    X(int32_t, enableWarpMapLogProp, "vendor.debug.qim.warpmaplog", 0) \
    X(int32_t, enablePowerDebugProp, "vendor.debug.qim.enable_power_debug", 0) \
    X(int32_t, pipelineSkipProp, "vendor.debug.qim.pipeline_skip", 0) \
    X(int32_t, enablePipCropByQimProp, "vendor.debug.qim.vse.pip.crop", 1) \
    X(int32_t, syncCacheProp, "vendor.debug.qim.testSendSyncCache", 1) \
    X(int32_t, enableDropFrameDetectionProp, "vendor.debug.qim.video.dfd.enable", 1) \
    X(int32_t, enablePlatformSATHalfFPSProp, "vendor.debug.camera.fix.fps", 0) \
    X(int32_t, forceLtmsModeProp, "vendor.debug.qim.ltmsMode", 0) \
    X(int32_t, enableafbcProp, "vendor.debug.qim.enableafbc", 1) \
    X(int32_t, pmetaDumpEnableProp, "vendor.debug.qim.pmeta.dump.enable", 0) \
    X(int32_t, dumpMSIEnable, "vendor.tamo.camera.msi.dumpraw", 0) \
    X(int32_t, enableRecMetaProp, "vendor.debug.qim.enableRecMeta", 1) \
    X(int32_t, enableLateUpdateProp, "vendor.debug.qim.enableLateUpdate", 1) \
    X(int32_t, closeQsolution, "vendor.debug.qsolution.close", 0) \
    X(int32_t, enableliveBufCompress, "vendor.debug.qim.liveBufCompress", 1) \
    X(int32_t, encoderCompressRate, "vendor.c2.encoder.compressRate", 13) \
    X(int32_t, enableBeautyReprocessDump, "vendor.tamo.reprocess.beauty.dump", 0) \
    X(int32_t, beautyReprocessDumpId, "vendor.tamo.reprocess.beauty.dump.dumpId", -1) \
    X(int32_t, beautyReprocessDumpStartId, "vendor.tamo.reprocess.beauty.dump.startId", -1) \
    X(int32_t, beautyReprocessDumpStopId, "vendor.tamo.reprocess.beauty.dump.stopId", -1) \
    X(int32_t, enableBokehReprocessDump, "vendor.tamo.reprocess.bokeh.dump", 0) \
    X(int32_t, bokehReprocessDumpId, "vendor.tamo.reprocess.bokeh.dump.dumpId", -1) \
    X(int32_t, bokehReprocessDumpStartId, "vendor.tamo.reprocess.bokeh.dump.startId", -1) \
    X(int32_t, bokehReprocessDumpStopId, "vendor.tamo.reprocess.bokeh.dump.stopId", -1)
// clang-format on
