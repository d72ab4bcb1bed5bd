// The output, to look at: its spectrum on a logarithmic frequency axis, and a peak meter
// per channel, drawn in the panel's ink while something plays.
const lowestHz = 20;
const floorDb = -96;

export class Scope {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.running = false;
    this.draw();
  }

  start(player) {
    this.player = player;
    if (!this.running) {
      this.running = true;
      const frame = () => {
        this.draw();
        if (this.running)
          requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }
  }

  stop() {
    this.running = false;
    this.draw();
  }

  draw() {
    const { canvas, context: g } = this;
    const width = canvas.width, height = canvas.height;
    const meterWidth = 60;
    const plotWidth = width - meterWidth - 20;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, width, height);
    g.strokeStyle = '#050505';
    g.fillStyle = '#050505';
    g.lineWidth = 2.5;
    g.strokeRect(1.25, 1.25, plotWidth - 2.5, height - 2.5);
    g.font = 'bold 11px Arial, sans-serif';

    const analyser = this.running ? this.player?.analyser : null;
    const nyquist = (this.player?.sampleRate ?? 48000) / 2;
    const highestHz = Math.min(20000, nyquist);
    const xOf = hz => 8 + (plotWidth - 16) * Math.log(hz / lowestHz) / Math.log(highestHz / lowestHz);
    const yOf = db => 8 + (height - 28) * Math.min(1, Math.max(0, db / floorDb));

    g.lineWidth = 1;
    for (const hz of [100, 1000, 10000]) {
      if (hz >= highestHz)
        continue;
      g.beginPath();
      g.setLineDash([2, 4]);
      g.moveTo(xOf(hz), 6);
      g.lineTo(xOf(hz), height - 20);
      g.stroke();
      g.setLineDash([]);
      g.fillText(hz >= 1000 ? `${hz / 1000} kHz` : `${hz} Hz`, xOf(hz) + 4, height - 7);
    }

    if (analyser) {
      const bins = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(bins);
      g.lineWidth = 2;
      g.beginPath();
      let started = false;
      for (let i = 1; i < bins.length; ++i) {
        const hz = i * nyquist / bins.length;
        if (hz < lowestHz || hz > highestHz)
          continue;
        const x = xOf(hz), y = yOf(bins[i]);
        started ? g.lineTo(x, y) : g.moveTo(x, y);
        started = true;
      }
      g.stroke();
    } else {
      g.fillText(this.player?.sampleRate ? 'stopped' : 'press PLAY to see the output', 14, 20);
    }

    // Peak meters, L and R, from -60 dBFS to 0.
    const meters = analyser ? this.player.meters : null;
    ['L', 'R'].forEach((name, channel) => {
      const x = plotWidth + 12 + channel * 34;
      g.lineWidth = 2;
      g.strokeRect(x, 6, 22, height - 30);
      let peak = 0;
      if (meters) {
        const samples = new Float32Array(meters[channel].fftSize);
        meters[channel].getFloatTimeDomainData(samples);
        for (const s of samples)
          peak = Math.max(peak, Math.abs(s));
      }
      const db = peak > 0 ? 20 * Math.log10(peak) : -Infinity;
      const filled = Math.max(0, Math.min(1, (db + 60) / 60));
      g.fillRect(x, 6 + (height - 30) * (1 - filled), 22, (height - 30) * filled);
      g.fillText(name, x + 7, height - 7);
    });
  }
}
